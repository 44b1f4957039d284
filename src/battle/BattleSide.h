// One side of the battle (the heroes, or the enemies): the shared list of its units in the order the
// rules see it, and a spatial grid over their places.
//
// The rules let every unit of the other side sort this list by its edge distance from that unit (a
// stable sort: ties keep the order the list had), and read its head or iterate it in that order. A
// list of n units sorted by each of m opponents in every step costs m sorts of n; instead the side
// keeps the sorts and finds what a reader asks for, applying them to the list only when someone
// walks it. Every answer is the one the sorted list would give, ties and all: two units compare by
// the latest sort that tells them apart.
//
// A small side (every campaign battle) keeps each sort's keys, one per unit, worked out four units
// at a time from flat copies of the places: the head, the minimum and the few units near a place
// come from the keys, and the list is reordered only when it is walked or too many sorts wait.
// A large side records each sort (the sorter's place and the step sequence number at which it
// sorted) and answers through the grid: the smallest edge distance and the head by a search, the
// first few units by the recorded sorts (with the places the units had when each was made), the
// whole order at the end of every step.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/Math.h"

class PreBattleUnitItem;

class BattleSide {
public:
    using List = std::vector<PreBattleUnitItem*>;

    BattleSide();
    BattleSide(const BattleSide&) = delete;
    BattleSide& operator=(const BattleSide&) = delete;

    // ---- the list ----
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void push_back(PreBattleUnitItem* unit);
    void Remove(PreBattleUnitItem* unit);
    void clear();
    bool Contains(const PreBattleUnitItem* unit) const;
    // The list in its current order (applies the recorded sorts first).
    List::const_iterator begin() const;
    List::const_iterator end() const;
    PreBattleUnitItem* front() const {
        // (Inline for the usual case, a small side whose latest sort found one nearest unit.)
        if (pendCount_ > 0 && pendHead_ >= 0 && !items_.empty()) return items_[static_cast<std::size_t>(pendHead_)];
        return FrontOfOrder();
    }
    PreBattleUnitItem* back() const;
    PreBattleUnitItem* operator[](std::size_t i) const;
    PreBattleUnitItem* at(std::size_t i) const { return Ordered().at(i); }
    const List& Ordered() const;
    bool operator==(const List& other) const { return Ordered() == other; }

    // ---- what the rules ask ----
    // The sort of the list by edge distance from `sorter`; returns the smallest edge distance (0 for
    // an empty list). A list of one unit is left as it is.
    int SortBy(const PreBattleUnitItem& sorter);
    // The first `n` units of the current order.
    void First(int n, List& out) const;
    // The units of this side whose centre lies closer than `radius` to `unit` (not the unit itself, not
    // at its very place), in the current order of the list.
    void Near(const PreBattleUnitItem& unit, float radius, List& out) const;
    // `dir` plus, for each unit Near(unit, radius) finds and in its order, the direction from that
    // unit to `unit` times strength / their distance: how moving units keep apart. (`scratch` is
    // room the side may use.)
    engine::Vec3 AddSeparation(const PreBattleUnitItem& unit, float radius, float strength, engine::Vec3 dir,
                               List& scratch) const;
    // Appends every unit whose body may overlap the box [minX, maxX] x [minY, maxY] (a superset, in
    // no particular order).
    void InBox(float minX, float maxX, float minY, float maxY, List& out) const;
    // Whether InBox answers with every unit of the side (a small side), and the units in the order
    // InBox gives them then.
    bool WalkedWhole() const { return !Large(); }
    const List& Unordered() const { return items_; }
    // A small side's units' places along x and y, half widths and body heights, by position in
    // Unordered(), padded with far-away entries to a whole number of fours.
    // (Inline: a projectile asks for all four in every step.)
    const float* PlacesX() const {
        EnsureFlat();
        return flatX_.data();
    }
    const float* PlacesY() const {
        EnsureFlat();
        return flatY_.data();
    }
    const int* HalfWidths() const {
        EnsureFlat();
        return flatHalf_.data();
    }
    const float* BodyHeights() const {
        EnsureFlat();
        return flatHeight_.data();
    }

    // Sides of at most this many units (48 unless set) are sorted at once and walked whole, as the
    // rules describe it; larger ones use the grid and the recorded sorts. Both give the same answers.
    static void SetSmallSideLimit(std::size_t units);

    // ---- bookkeeping ----
    // A unit of this side moved to `place`, or got its body (called by the unit, which passes its
    // position in a small side's list as well). (Inline: a moving unit moves in every step.)
    void Moved(PreBattleUnitItem& unit, std::uint32_t listIndex, engine::Vec3 place) {
        if (Large()) {
            MovedInGrid(unit);
            return;
        }
        // A small side is walked whole: no grid, no move records; only its flat places follow.
        if (flatValid_) {
            flatX_[listIndex] = place.x;
            flatY_[listIndex] = place.y;
            flatZ_[listIndex] = place.z;
        }
    }
    void BodyChanged(const PreBattleUnitItem& unit);
    // Applies the recorded sorts; the step's places are forgotten (called at the end of each step).
    void EndStep();

private:
    struct SortRecord {
        engine::Vec3 place;
        int halfWidth = 0;
        std::uint64_t seq = 0;
    };
    // The units of a grid cell, four to a group, each field one lane per unit (a search tests four
    // at once): copies of their places and half widths (kept up to date by Moved and BodyChanged), so
    // a search reads the cell's memory alone. Lanes past the cell's count hold no unit and lie at
    // infinity.
    struct alignas(16) Quad {
        float x[4], y[4], z[4];
        int halfWidth[4];
        PreBattleUnitItem* unit[4];
        // The sequence number when the lane's place was last written: a sort numbered above it saw
        // the unit take part at this very place.
        std::uint64_t since[4];
    };
    struct Cell {
        std::vector<Quad> quads;
        std::uint32_t count = 0;
    };

    static int CellOf(float v);
    // Where a unit of this side was just before sequence number `seq` of this step.
    static engine::Vec3 PlaceAt(const PreBattleUnitItem& unit, std::uint64_t seq);
    void GridInsert(PreBattleUnitItem* unit);
    // Makes the grid cover cell (cx, cy) (with room around it), placing every unit again.
    void GridGrow(int cx, int cy);
    const Cell* CellAt(int cx, int cy) const {
        if (cx < minCx_ || cx > maxCx_ || cy < minCy_ || cy > maxCy_) return nullptr;
        return &cells_[static_cast<std::size_t>(cy - minCy_) * static_cast<std::size_t>(maxCx_ - minCx_ + 1) +
                       static_cast<std::size_t>(cx - minCx_)];
    }
    void GridErase(PreBattleUnitItem* unit);
    // Moved for a large side: the move is recorded and the grid follows.
    void MovedInGrid(PreBattleUnitItem& unit);
    // Sides above the small-side limit keep the grid and the step's moves; smaller ones are walked.
    // (Inline: a projectile asks in every step.)
    bool Large() const { return items_.size() > walkBelow_; }
    // Sides of at most this many units are sorted at once and walked whole instead of searched.
    static inline std::size_t walkBelow_ = 48;
    // The side grew past the small-side limit: the grid is built and every unit's place is recorded.
    void BecomeLarge();
    // The side shrank to the small-side limit: the grid is dropped.
    void BecomeSmall();
    // The smallest edge distance from a place (and the units at it, when `ties` is given).
    // `cap` is a bound the smallest edge distance is known not to exceed (it only saves work).
    int Nearest(engine::Vec3 at, int halfWidth, std::vector<PreBattleUnitItem*>* ties,
                int cap = std::numeric_limits<int>::max()) const;
    // Edge distance of `unit` from the sorter of record `s`, with the places at the time of that sort.
    int KeyAt(const SortRecord& s, const PreBattleUnitItem& unit) const;
    // Whether a comes before b in the current order (by the recorded sorts up to index `below`, then
    // by the order before them).
    bool Before(const PreBattleUnitItem* a, const PreBattleUnitItem* b) const;
    bool BeforeBelow(const PreBattleUnitItem* a, const PreBattleUnitItem* b, int below) const;
    // Puts units of this side into the current order. Entry i of `keyed` is Keyed(taking part, key, i)
    // for units[i]: whether the unit took part in the latest sort and its key there. The entries are
    // sorted; equal ones are settled by the sorts before it.
    static std::uint64_t Keyed(bool tookPart, int key, std::size_t index);
    void SortByOrder(std::vector<std::uint64_t>& keyed, PreBattleUnitItem* const* units) const;
    // Sorts many entries (made in the order of their indices) by counting, when their keys lie close
    // enough together; false when they do not.
    bool CountingSort(std::vector<std::uint64_t>& keyed) const;
    mutable std::vector<std::uint32_t> countScratch_;
    mutable std::vector<std::uint64_t> sortScratch_;
    // SortByOrder for the units of orderUnits_, with their keys worked out here into orderKeys_.
    void OrderScratch() const;
    void Materialise() const;

    mutable List items_;
    std::uint64_t id_ = 0;  // this side's identity until it is cleared (a fresh one then)
    std::uint32_t nextSlot_ = 0;
    List bySlot_;  // the units by side number (null once gone)
    mutable std::vector<SortRecord> sorts_;
    mutable std::uint64_t nextRank_ = 0;
    // A small side's sorts reorder the list without renumbering the ranks (the list's order is
    // theirs): they are numbered again before a unit joins, the only time they are read next.
    mutable bool ranksStale_ = false;
    void SettleRanks();
    // A small side's sorts not applied yet: the keys of each (one per unit, in the list's order),
    // oldest first, and the position of the latest sort's head (-1 until worked out, after a tie).
    static constexpr std::size_t kMaxPending = 32;
    mutable std::vector<int> pendKeys_;
    mutable std::size_t pendCount_ = 0;
    mutable int pendHead_ = -1;
    // A small side's places and half widths by position in the list (while flatValid_), padded to
    // whole groups of four, for searches that test every unit at once.
    static std::size_t Padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }
    mutable std::vector<float> flatX_, flatY_, flatZ_;
    mutable std::vector<int> flatHalf_;
    mutable std::vector<float> flatHeight_;
    mutable bool flatValid_ = false;
    void EnsureFlat() const {
        if (!flatValid_) BuildFlat();
    }
    void BuildFlat() const;
    // The edge distances from a place (of a body of `halfWidth`) of the first `count` (a multiple
    // of four) flat entries.
    void EdgeKeys(engine::Vec3 at, int halfWidth, std::size_t count, int* keys) const;
    // Near on a small side, as positions in the list in the order the pending sorts leave (not yet
    // the order sorts left from when the side was large); `found` has room for every unit, as
    // NearScratch gives it (`local` when the side is no larger than kLocalUnits).
    std::size_t NearPositions(const PreBattleUnitItem& unit, float radius, std::size_t* found) const;
    std::size_t* NearScratch(std::size_t* local) const;
    // Whether the unit at position i comes before the one at j in the order the oldest `levels`
    // pending sorts leave.
    bool PendingBefore(std::size_t i, std::size_t j, std::size_t levels) const;
    // Applies the pending sorts to the list.
    void Settle() const;
    // The position of the first unit in the order the pending sorts leave.
    std::size_t PendingHead() const;
    PreBattleUnitItem* FrontOfOrder() const;  // front() in general
    std::uint64_t lastMoveSeq_ = 0;
    mutable bool movesRecorded_ = false;  // some unit has moves of this step recorded
    // Cells of the covered box [minCx_, maxCx_] x [minCy_, maxCy_], row by row.
    std::vector<Cell> cells_;
    int minCx_ = 0, maxCx_ = -1, minCy_ = 0, maxCy_ = -1;
    // A box of cells that holds every unit (it grows as units move and is made tight again at the
    // end of each step): searches need not look outside it.
    int occMinCx_ = 0, occMaxCx_ = -1, occMinCy_ = 0, occMaxCy_ = -1;
    void ResetOccupied();
    // Widens the box of occupied cells to hold cell (cx, cy).
    void GrowOccupied(int cx, int cy);
    float tallest_ = 0.0f;
    int widest_ = 0;
    mutable std::vector<std::uint64_t> orderKeys_;  // SortByOrder's entries
    mutable List orderUnits_;                       // the units they stand for
    // Near's candidates that passed: the address of the group with the lane in its two low bits
    mutable std::vector<std::uintptr_t> nearFound_;
    // Sides of the usual size settle in stack scratch; larger ones (limits set by tests) in these.
    static constexpr std::size_t kLocalUnits = 64;
    mutable std::vector<std::uint64_t> settleScratch_;
    mutable List unitScratch_;
    mutable std::vector<std::size_t> nearIndex_;
    mutable std::vector<int> firstKeys_;  // First's keys of the units it has kept
    // The units at the smallest edge distance found by the latest sort (valid while lastTiesSeq_ is its
    // sequence number).
    std::vector<PreBattleUnitItem*> lastTies_;
    std::uint64_t lastTiesSeq_ = 0;
};
