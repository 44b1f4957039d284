#include "battle/BattleSide.h"

#include <algorithm>
#include <cmath>

#include "battle/PreBattleUnitItem.h"

using engine::Vec3;

namespace {

constexpr float kCell = 64.0f;
// Sides of at most this many units are sorted at once and walked whole instead of searched.
std::size_t kWalkBelow = 48;

// Sequence numbers of moves and sorts, shared by every side: a sort sees the moves made before it.
std::uint64_t g_seq = 0;

float Distance3(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

Vec3 BattleSide::PlaceAt(const PreBattleUnitItem& u, std::uint64_t seq) {
    for (auto it = u.sideMoves_.rbegin(); it != u.sideMoves_.rend(); ++it) {
        if (it->first < seq) return it->second;
    }
    return u.sideStepStart_;
}

void BattleSide::SetSmallSideLimit(std::size_t units) { kWalkBelow = units; }

int BattleSide::CellOf(float v) { return static_cast<int>(std::floor(v / kCell)); }

// ---- the list ----

void BattleSide::push_back(PreBattleUnitItem* unit) {
    if (!unit) return;
    unit->side_ = this;
    unit->sideRank_ = nextRank_++;
    unit->sideJoin_ = static_cast<int>(sorts_.size());
    unit->sideMoves_.clear();
    unit->sideStepStart_ = unit->position_;
    items_.push_back(unit);
    unit->sideInGrid_ = false;
    GridInsert(unit);
    tallest_ = std::max(tallest_, unit->bodyHeight_);
    widest_ = std::max(widest_, unit->halfWidth_);
}

void BattleSide::Remove(PreBattleUnitItem* unit) {
    const auto it = std::find(items_.begin(), items_.end(), unit);
    if (it == items_.end()) return;
    items_.erase(it);
    GridErase(unit);
    lastTiesSeq_ = 0;
    unit->side_ = nullptr;
}

void BattleSide::clear() {
    for (PreBattleUnitItem* u : items_) {
        u->side_ = nullptr;
        u->sideInGrid_ = false;
    }
    items_.clear();
    sorts_.clear();
    lastTiesSeq_ = 0;
    cells_.clear();
    minCx_ = minCy_ = 0;
    maxCx_ = maxCy_ = -1;
    tallest_ = 0.0f;
    widest_ = 0;
}

bool BattleSide::Contains(const PreBattleUnitItem* unit) const { return unit && unit->side_ == this; }

BattleSide::List::const_iterator BattleSide::begin() const { return Ordered().begin(); }
BattleSide::List::const_iterator BattleSide::end() const { return Ordered().end(); }
PreBattleUnitItem* BattleSide::back() const { return Ordered().back(); }
PreBattleUnitItem* BattleSide::operator[](std::size_t i) const { return Ordered()[i]; }

const BattleSide::List& BattleSide::Ordered() const {
    Materialise();
    return items_;
}

// ---- order ----

int BattleSide::KeyAt(const SortRecord& s, const PreBattleUnitItem& unit) const {
    return static_cast<int>(Distance3(s.place, PlaceAt(unit, s.seq))) - s.halfWidth - unit.halfWidth_;
}

bool BattleSide::Before(const PreBattleUnitItem* a, const PreBattleUnitItem* b) const {
    const int from = std::max(a->sideJoin_, b->sideJoin_);
    for (int k = static_cast<int>(sorts_.size()) - 1; k >= from; --k) {
        const SortRecord& s = sorts_[static_cast<std::size_t>(k)];
        const int ka = KeyAt(s, *a), kb = KeyAt(s, *b);
        if (ka != kb) return ka < kb;
    }
    if (a->sideJoin_ != b->sideJoin_) return a->sideJoin_ < b->sideJoin_;
    return a->sideRank_ < b->sideRank_;
}

void BattleSide::Materialise() const {
    if (sorts_.empty()) return;
    // The latest sort decides most pairs: its keys are worked out once.
    const SortRecord& last = sorts_.back();
    const int lastIndex = static_cast<int>(sorts_.size()) - 1;
    std::vector<std::pair<int, PreBattleUnitItem*>>& keyed = nearScratch_;
    keyed.clear();
    for (PreBattleUnitItem* u : items_) keyed.emplace_back(u->sideJoin_ <= lastIndex ? KeyAt(last, *u) : 0, u);
    std::sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
        if (x.second->sideJoin_ <= lastIndex && y.second->sideJoin_ <= lastIndex && x.first != y.first) {
            return x.first < y.first;
        }
        return Before(x.second, y.second);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        PreBattleUnitItem* u = keyed[i].second;
        items_[i] = u;
        u->sideRank_ = i;
        u->sideJoin_ = 0;
        u->sideMoves_.clear();
        u->sideStepStart_ = u->position_;
    }
    nextRank_ = items_.size();
    sorts_.clear();
}

void BattleSide::EndStep() {
    Materialise();
    for (PreBattleUnitItem* u : items_) {
        u->sideMoves_.clear();
        u->sideStepStart_ = u->position_;
    }
}

// ---- grid ----

void BattleSide::GridGrow(int cx, int cy) {
    constexpr int kRoom = 6;
    int x0 = cx - kRoom, x1 = cx + kRoom, y0 = cy - kRoom, y1 = cy + kRoom;
    if (maxCx_ >= minCx_) {
        x0 = std::min(x0, minCx_);
        x1 = std::max(x1, maxCx_);
        y0 = std::min(y0, minCy_);
        y1 = std::max(y1, maxCy_);
    }
    minCx_ = x0;
    maxCx_ = x1;
    minCy_ = y0;
    maxCy_ = y1;
    cells_.assign(static_cast<std::size_t>(x1 - x0 + 1) * static_cast<std::size_t>(y1 - y0 + 1), Cell{});
    for (PreBattleUnitItem* u : items_) {
        if (u->sideInGrid_) {
            u->sideInGrid_ = false;
            GridInsert(u);
        }
    }
}

void BattleSide::GridInsert(PreBattleUnitItem* unit) {
    const int cx = CellOf(unit->position_.x), cy = CellOf(unit->position_.y);
    if (!CellAt(cx, cy)) GridGrow(cx, cy);
    Cell& cell = const_cast<Cell&>(*CellAt(cx, cy));
    unit->sideCellX_ = cx;
    unit->sideCellY_ = cy;
    unit->sideCellIndex_ = cell.units.size();
    unit->sideInGrid_ = true;
    cell.units.push_back(unit);
}

void BattleSide::GridErase(PreBattleUnitItem* unit) {
    if (!unit->sideInGrid_) return;
    unit->sideInGrid_ = false;
    const Cell* c = CellAt(unit->sideCellX_, unit->sideCellY_);
    if (!c) return;
    auto& units = const_cast<Cell*>(c)->units;
    const std::size_t i = unit->sideCellIndex_;
    if (i >= units.size() || units[i] != unit) return;
    units[i] = units.back();
    units[i]->sideCellIndex_ = i;
    units.pop_back();
}

void BattleSide::Moved(PreBattleUnitItem& unit) {
    const std::uint64_t seq = ++g_seq;
    unit.sideMoves_.emplace_back(seq, unit.position_);
    lastMoveSeq_ = seq;
    const int cx = CellOf(unit.position_.x), cy = CellOf(unit.position_.y);
    if (cx != unit.sideCellX_ || cy != unit.sideCellY_) {
        GridErase(&unit);
        GridInsert(&unit);
    }
}

void BattleSide::BodyChanged(const PreBattleUnitItem& unit) {
    tallest_ = std::max(tallest_, unit.bodyHeight_);
    widest_ = std::max(widest_, unit.halfWidth_);
}

template <typename Visit>
void BattleSide::VisitRings(Vec3 at, Visit&& visit) const {
    // A small side is faster walked than searched.
    if (items_.size() <= kWalkBelow) {
        for (PreBattleUnitItem* u : items_) visit(u);
        return;
    }
    // visit(unit) for the units of ring r (only the cells inside the side's bounds), then KeepGoing says
    // whether ring r + 1 is needed.
    const int cx = CellOf(at.x), cy = CellOf(at.y);
    const int reach =
        std::max({std::abs(cx - minCx_), std::abs(cx - maxCx_), std::abs(cy - minCy_), std::abs(cy - maxCy_)});
    auto cell = [&](int x, int y) {
        for (PreBattleUnitItem* u : CellAt(x, y)->units) visit(u);
    };
    for (int r = 0; r <= reach; ++r) {
        const int x0 = std::max(cx - r, minCx_), x1 = std::min(cx + r, maxCx_);
        const int y0 = std::max(cy - r, minCy_), y1 = std::min(cy + r, maxCy_);
        for (int x = x0; x <= x1; ++x) {
            if (x == cx - r || x == cx + r) {
                for (int y = y0; y <= y1; ++y) cell(x, y);
            } else {
                if (cy - r >= minCy_ && cy - r <= maxCy_) cell(x, cy - r);
                if (r > 0 && cy + r >= minCy_ && cy + r <= maxCy_) cell(x, cy + r);
            }
        }
        // Every unit of ring r + 1 is at least r cells away.
        if (!visit.KeepGoing(static_cast<float>(r) * kCell)) return;
    }
}

namespace {

// Collects the units of the smallest edge distance from a place.
struct NearestVisit {
    Vec3 at;
    int halfWidth;
    int widest;  // the largest half width on the side
    int best = 0;
    bool found = false;
    std::vector<PreBattleUnitItem*>* ties = nullptr;
    void operator()(PreBattleUnitItem* u) {
        const int e = static_cast<int>(Distance3(at, u->Position())) - halfWidth - u->HalfWidth();
        if (!found || e < best) {
            found = true;
            best = e;
            if (ties) ties->assign(1, u);
        } else if (e == best && ties) {
            ties->push_back(u);
        }
    }
    bool KeepGoing(float minDistance) const {
        // A unit further than minDistance is at an edge distance of at least this much.
        return !found || static_cast<int>(minDistance) - halfWidth - widest <= best;
    }
};

}  // namespace

int BattleSide::SortBy(const PreBattleUnitItem& sorter) {
    if (items_.empty()) return 0;
    if (items_.size() == 1) {
        return static_cast<int>(Distance3(sorter.position_, items_.front()->position_)) - sorter.halfWidth_ -
               items_.front()->halfWidth_;
    }
    if (items_.size() <= kWalkBelow) {
        // A small side is sorted at once (a stable sort, as the rules say): the list is its order.
        Materialise();
        keyScratch_.clear();
        for (PreBattleUnitItem* u : items_) {
            keyScratch_.emplace_back(
                static_cast<int>(Distance3(sorter.position_, u->position_)) - sorter.halfWidth_ - u->halfWidth_, u);
        }
        for (std::size_t i = 1; i < keyScratch_.size(); ++i) {
            const auto item = keyScratch_[i];
            std::size_t j = i;
            while (j > 0 && keyScratch_[j - 1].first > item.first) {
                keyScratch_[j] = keyScratch_[j - 1];
                --j;
            }
            keyScratch_[j] = item;
        }
        for (std::size_t i = 0; i < keyScratch_.size(); ++i) {
            items_[i] = keyScratch_[i].second;
            items_[i]->sideRank_ = i;
        }
        return keyScratch_.front().first;
    }
    NearestVisit v{sorter.position_, sorter.halfWidth_, widest_};
    v.ties = &lastTies_;
    VisitRings(sorter.position_, v);
    sorts_.push_back({sorter.position_, sorter.halfWidth_, ++g_seq});
    lastTiesSeq_ = g_seq;  // the head is among these until something moves or leaves
    return v.best;
}

PreBattleUnitItem* BattleSide::front() const {
    if (items_.empty()) return nullptr;
    if (sorts_.empty()) return items_.front();
    const SortRecord& last = sorts_.back();
    if (lastMoveSeq_ < last.seq) {
        // Nothing moved since the latest sort: its nearest units (by the grid) are the candidates.
        std::vector<PreBattleUnitItem*> found;
        const std::vector<PreBattleUnitItem*>* candidates = &lastTies_;
        if (lastTiesSeq_ != last.seq) {
            NearestVisit v{last.place, last.halfWidth, widest_};
            v.ties = &found;
            VisitRings(last.place, v);
            candidates = &found;
        }
        const std::vector<PreBattleUnitItem*>& ties = *candidates;
        // Units that joined after the latest sort did not take part in it and come after those that did.
        PreBattleUnitItem* best = nullptr;
        for (PreBattleUnitItem* u : ties) {
            if (u->sideJoin_ >= static_cast<int>(sorts_.size())) continue;
            if (!best || Before(u, best)) best = u;
        }
        if (best) return best;
    }
    List first;
    First(1, first);
    return first.empty() ? nullptr : first.front();
}

void BattleSide::First(int n, List& out) const {
    out.clear();
    if (n <= 0 || items_.empty()) return;
    if (sorts_.empty()) {
        for (std::size_t i = 0; i < items_.size() && static_cast<int>(out.size()) < n; ++i) out.push_back(items_[i]);
        return;
    }
    const SortRecord& last = sorts_.back();
    const int lastIndex = static_cast<int>(sorts_.size()) - 1;
    std::vector<int> keys;
    for (PreBattleUnitItem* u : items_) {
        const int key = u->sideJoin_ <= lastIndex ? KeyAt(last, *u) : 0;
        auto before = [&](std::size_t j) {
            PreBattleUnitItem* o = out[j];
            if (u->sideJoin_ <= lastIndex && o->sideJoin_ <= lastIndex && key != keys[j]) return key < keys[j];
            return Before(u, o);
        };
        if (static_cast<int>(out.size()) == n && !before(out.size() - 1)) continue;
        std::size_t at = out.size();
        while (at > 0 && before(at - 1)) --at;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), u);
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), key);
        if (static_cast<int>(out.size()) > n) {
            out.pop_back();
            keys.pop_back();
        }
    }
}

namespace {

struct RadiusVisit {
    const PreBattleUnitItem* self;
    float radius;
    std::vector<PreBattleUnitItem*>* out;
    void operator()(PreBattleUnitItem* u) {
        if (u == self) return;
        const Vec3 a = self->Position() - u->Position();
        const float d2 = a.x * a.x + a.y * a.y + a.z * a.z;
        if (d2 < radius * radius && d2 > 0.0f) out->push_back(u);
    }
    bool KeepGoing(float minDistance) const { return minDistance < radius; }
};

}  // namespace

void BattleSide::Near(const PreBattleUnitItem& unit, float radius, List& out) const {
    out.clear();
    RadiusVisit v{&unit, radius, &out};
    if (items_.size() <= kWalkBelow) {
        for (PreBattleUnitItem* u : items_) v(u);
    } else {
        // The cells the square around the circle touches.
        const Vec3 at = unit.position_;
        const int x0 = std::max(CellOf(at.x - radius), minCx_), x1 = std::min(CellOf(at.x + radius), maxCx_);
        const int y0 = std::max(CellOf(at.y - radius), minCy_), y1 = std::min(CellOf(at.y + radius), maxCy_);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                for (PreBattleUnitItem* u : CellAt(x, y)->units) v(u);
            }
        }
    }
    if (out.size() <= 1) return;
    if (sorts_.empty()) {
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->sideRank_ < b->sideRank_; });
        return;
    }
    // The latest sort decides most pairs: its keys are worked out once per unit.
    const SortRecord& last = sorts_.back();
    const int lastIndex = static_cast<int>(sorts_.size()) - 1;
    std::vector<std::pair<int, PreBattleUnitItem*>>& keyed = nearScratch_;
    keyed.clear();
    for (PreBattleUnitItem* u : out) keyed.emplace_back(u->sideJoin_ <= lastIndex ? KeyAt(last, *u) : 0, u);
    std::sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
        if (x.second->sideJoin_ <= lastIndex && y.second->sideJoin_ <= lastIndex && x.first != y.first) {
            return x.first < y.first;
        }
        return Before(x.second, y.second);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) out[i] = keyed[i].second;
}

void BattleSide::InBox(float minX, float maxX, float minY, float maxY, List& out) const {
    if (items_.size() <= kWalkBelow) {
        out.insert(out.end(), items_.begin(), items_.end());
        return;
    }
    // A body stands on its place and rises above it: a unit up to the tallest body below the box counts.
    const int x0 = CellOf(minX - static_cast<float>(widest_)), x1 = CellOf(maxX + static_cast<float>(widest_));
    const int y0 = CellOf(minY - tallest_), y1 = CellOf(maxY);
    for (int x = std::max(x0, minCx_); x <= std::min(x1, maxCx_); ++x) {
        for (int y = std::max(y0, minCy_); y <= std::min(y1, maxCy_); ++y) {
            const auto& units = CellAt(x, y)->units;
            out.insert(out.end(), units.begin(), units.end());
        }
    }
}
