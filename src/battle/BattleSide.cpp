#include "battle/BattleSide.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "battle/PreBattleUnitItem.h"

using engine::Vec3;

// The searches' per-unit steps are small and hot: the compiler is asked to inline them.
#if defined(__GNUC__)
#define FK_INLINE __attribute__((always_inline))
#else
#define FK_INLINE
#endif

namespace {

constexpr float kCell = 256.0f;
static_assert(kCell == 256.0f || kCell == 128.0f || kCell == 512.0f, "CellOf multiplies by the inverse");
constexpr std::uint64_t kIndexBits = (std::uint64_t{1} << 31) - 1;
// Sequence numbers of moves and sorts, shared by every side: a sort sees the moves made before it.
std::uint64_t g_seq = 0;
// Identities of sides (a side takes a new one when cleared).
std::uint64_t g_sideIds = 0;

float Distance3(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The four lanes of a group of places (x[], y[], z[]) seen from `at`: every figure is worked out as
// the single-unit code does it, lane by lane (the same operations in the same order, so the same
// floats), four at a time where the processor allows.
#if defined(__SSE2__)
FK_INLINE inline __m128 Squares4(const float* x, const float* y, const float* z, Vec3 at) {
    const __m128 dx = _mm_sub_ps(_mm_set1_ps(at.x), _mm_load_ps(x));
    const __m128 dy = _mm_sub_ps(_mm_set1_ps(at.y), _mm_load_ps(y));
    const __m128 dz = _mm_sub_ps(_mm_set1_ps(at.z), _mm_load_ps(z));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
}
#else
FK_INLINE inline float Square1(const float* x, const float* y, const float* z, int i, Vec3 at) {
    const float dx = at.x - x[i], dy = at.y - y[i], dz = at.z - z[i];
    return dx * dx + dy * dy + dz * dz;
}
#endif

// The lanes (bit i for lane i) whose squared centre distance is not at or above `reject`, with the
// squared distances in d2[].
FK_INLINE inline unsigned LanesBelow(const float* x, const float* y, const float* z, Vec3 at, float reject, float* d2) {
#if defined(__SSE2__)
    const __m128 s = Squares4(x, y, z, at);
    _mm_store_ps(d2, s);
    return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnge_ps(s, _mm_set1_ps(reject))));
#else
    unsigned m = 0;
    for (int i = 0; i < 4; ++i) {
        d2[i] = Square1(x, y, z, i, at);
        if (!(d2[i] >= reject)) m |= 1u << i;
    }
    return m;
#endif
}

// The lanes whose squared centre distance lies in (0, r2).
FK_INLINE inline unsigned LanesWithin(const float* x, const float* y, const float* z, Vec3 at, float r2) {
#if defined(__SSE2__)
    const __m128 s = Squares4(x, y, z, at);
    return static_cast<unsigned>(
        _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(s, _mm_set1_ps(r2)), _mm_cmpgt_ps(s, _mm_setzero_ps()))));
#else
    unsigned m = 0;
    for (int i = 0; i < 4; ++i) {
        const float d2 = Square1(x, y, z, i, at);
        if (d2 < r2 && d2 > 0.0f) m |= 1u << i;
    }
    return m;
#endif
}

// The lanes of group q that hold units, in a cell of `count` units.
FK_INLINE inline unsigned LanesHeld(std::uint32_t count, std::size_t q) {
    const std::size_t held = count - 4 * q;
    return held >= 4 ? 0xfu : (1u << held) - 1u;
}

// A group with no units: its lanes lie at infinity.
template <class Q>
Q EmptyLanes() {
    Q q;
    for (int i = 0; i < 4; ++i) {
        q.x[i] = q.y[i] = q.z[i] = kInfinity;
        q.halfWidth[i] = 0;
        q.unit[i] = nullptr;
        q.since[i] = 0;
    }
    return q;
}

}  // namespace

Vec3 BattleSide::PlaceAt(const PreBattleUnitItem& u, std::uint64_t seq) {
    for (auto it = u.sideMoves_.rbegin(); it != u.sideMoves_.rend(); ++it) {
        if (it->first < seq) return it->second;
    }
    return u.sideStepStart_;
}

void BattleSide::SetSmallSideLimit(std::size_t units) { walkBelow_ = units; }

BattleSide::BattleSide() : id_(++g_sideIds) {}

// (The cell's size is a power of two: multiplying by its inverse is the division, exactly.)
int BattleSide::CellOf(float v) { return static_cast<int>(std::floor(v * (1.0f / kCell))); }

// ---- the list ----

void BattleSide::push_back(PreBattleUnitItem* unit) {
    if (!unit) return;
    Settle();
    unit->side_ = this;
    unit->sideSlot_ = nextSlot_++;
    bySlot_.push_back(unit);
    SettleRanks();
    unit->sideRank_ = nextRank_++;
    unit->sideJoin_ = static_cast<int>(sorts_.size());
    unit->sideMoves_.clear();
    unit->sideStepStart_ = unit->position_;
    items_.push_back(unit);
    unit->sideInGrid_ = false;
    flatValid_ = false;
    tallest_ = std::max(tallest_, unit->bodyHeight_);
    widest_ = std::max(widest_, unit->halfWidth_);
    if (items_.size() == walkBelow_ + 1) {
        BecomeLarge();
    } else if (Large()) {
        GridInsert(unit);
    }
}

void BattleSide::SettleRanks() {
    // Ranks only ever compare units of the list, and they rise along it: numbering the list from 0
    // compares them as before, and every later rank stays above them.
    if (!ranksStale_) return;
    ranksStale_ = false;
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->sideRank_ = i;
    nextRank_ = std::max<std::uint64_t>(nextRank_, items_.size());
}

void BattleSide::ResetOccupied() {
    occMinCx_ = occMinCy_ = 0;
    occMaxCx_ = occMaxCy_ = -1;
}

void BattleSide::GrowOccupied(int cx, int cy) {
    if (occMaxCx_ < occMinCx_) {
        occMinCx_ = occMaxCx_ = cx;
        occMinCy_ = occMaxCy_ = cy;
    } else {
        occMinCx_ = std::min(occMinCx_, cx);
        occMaxCx_ = std::max(occMaxCx_, cx);
        occMinCy_ = std::min(occMinCy_, cy);
        occMaxCy_ = std::max(occMaxCy_, cy);
    }
}

void BattleSide::BecomeLarge() {
    cells_.clear();
    minCx_ = minCy_ = 0;
    maxCx_ = maxCy_ = -1;
    ResetOccupied();
    for (PreBattleUnitItem* u : items_) {
        u->sideInGrid_ = false;
        GridInsert(u);
    }
    // While small, moves are not recorded: every unit's place as of now is, for the sorts to come
    // (earlier sorts never read it: it is later than all of them).
    const std::uint64_t seq = ++g_seq;
    for (PreBattleUnitItem* u : items_) u->sideMoves_.emplace_back(seq, u->position_);
    lastMoveSeq_ = seq;
    movesRecorded_ = true;
}

void BattleSide::BecomeSmall() {
    for (PreBattleUnitItem* u : items_) u->sideInGrid_ = false;
    cells_.clear();
    minCx_ = minCy_ = 0;
    maxCx_ = maxCy_ = -1;
    ResetOccupied();
}

void BattleSide::Remove(PreBattleUnitItem* unit) {
    if (!Contains(unit)) return;
    Settle();
    const auto it = std::find(items_.begin(), items_.end(), unit);
    if (it == items_.end()) return;
    const bool wasLarge = Large();
    if (unit->sideSlot_ < bySlot_.size() && bySlot_[unit->sideSlot_] == unit) bySlot_[unit->sideSlot_] = nullptr;
    items_.erase(it);
    flatValid_ = false;
    GridErase(unit);
    lastTiesSeq_ = 0;
    unit->side_ = nullptr;
    if (wasLarge && !Large()) BecomeSmall();
}

void BattleSide::clear() {
    for (PreBattleUnitItem* u : items_) {
        u->side_ = nullptr;
        u->sideInGrid_ = false;
    }
    items_.clear();
    sorts_.clear();
    pendCount_ = 0;
    flatValid_ = false;
    movesRecorded_ = false;
    id_ = ++g_sideIds;
    nextSlot_ = 0;
    bySlot_.clear();
    lastTiesSeq_ = 0;
    cells_.clear();
    minCx_ = minCy_ = 0;
    maxCx_ = maxCy_ = -1;
    ResetOccupied();
    tallest_ = 0.0f;
    widest_ = 0;
}

bool BattleSide::Contains(const PreBattleUnitItem* unit) const { return unit && unit->side_ == this; }

BattleSide::List::const_iterator BattleSide::begin() const { return Ordered().begin(); }
BattleSide::List::const_iterator BattleSide::end() const { return Ordered().end(); }
PreBattleUnitItem* BattleSide::back() const { return Ordered().back(); }
PreBattleUnitItem* BattleSide::operator[](std::size_t i) const { return Ordered()[i]; }

const BattleSide::List& BattleSide::Ordered() const {
    Settle();
    Materialise();
    return items_;
}

// ---- order ----

int BattleSide::KeyAt(const SortRecord& s, const PreBattleUnitItem& unit) const {
    return static_cast<int>(Distance3(s.place, PlaceAt(unit, s.seq))) - s.halfWidth - unit.halfWidth_;
}

bool BattleSide::Before(const PreBattleUnitItem* a, const PreBattleUnitItem* b) const {
    return BeforeBelow(a, b, static_cast<int>(sorts_.size()));
}

bool BattleSide::BeforeBelow(const PreBattleUnitItem* a, const PreBattleUnitItem* b, int below) const {
    const int from = std::max(a->sideJoin_, b->sideJoin_);
    for (int k = below - 1; k >= from; --k) {
        const SortRecord& s = sorts_[static_cast<std::size_t>(k)];
        const int ka = KeyAt(s, *a), kb = KeyAt(s, *b);
        if (ka != kb) return ka < kb;
    }
    if (a->sideJoin_ != b->sideJoin_) return a->sideJoin_ < b->sideJoin_;
    return a->sideRank_ < b->sideRank_;
}

std::uint64_t BattleSide::Keyed(bool tookPart, int key, std::size_t index) {
    // Units that took part come first, by key (made unsigned so that it orders as the key does); the
    // index below keeps equal entries apart.
    return (std::uint64_t{!tookPart} << 63) | (std::uint64_t{static_cast<std::uint32_t>(key) ^ 0x80000000u} << 31) |
           static_cast<std::uint64_t>(index);
}

bool BattleSide::CountingSort(std::vector<std::uint64_t>& keyed) const {
    // The entries come in the order of their indices, the lowest bits: ordering them by the bits
    // above, keeping that order among equals, orders them in full. The keys of a crowd span a few
    // thousand values, so they are counted when their span is not much above their number.
    const std::size_t n = keyed.size();
    std::uint64_t lo = keyed[0] >> 31, hi = lo;
    for (std::size_t i = 1; i < n; ++i) {
        lo = std::min(lo, keyed[i] >> 31);
        hi = std::max(hi, keyed[i] >> 31);
        if ((keyed[i] & kIndexBits) <= (keyed[i - 1] & kIndexBits)) return false;
    }
    if (hi - lo > 8 * n + 4096) return false;
    std::vector<std::uint32_t>& counts = countScratch_;
    counts.assign(static_cast<std::size_t>(hi - lo) + 2, 0);
    for (std::uint64_t v : keyed) ++counts[static_cast<std::size_t>((v >> 31) - lo) + 1];
    for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    sortScratch_.resize(n);
    for (std::uint64_t v : keyed) sortScratch_[counts[static_cast<std::size_t>((v >> 31) - lo)]++] = v;
    keyed.swap(sortScratch_);
    return true;
}

void BattleSide::SortByOrder(std::vector<std::uint64_t>& keyed, PreBattleUnitItem* const* units) const {
    // The latest sort decides most pairs by its keys alone; units at the same key there go by the
    // sorts before it, and units that joined after it (all after those that took part) by theirs.
    const std::size_t n = keyed.size();
    constexpr std::size_t kFew = 32;
    if (n <= kFew) {
        // Few entries (all different): each goes to the place of the number of entries below it,
        // counted without a branch.
        std::uint64_t was[kFew];
        std::copy(keyed.begin(), keyed.end(), was);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t below = 0;
            for (std::size_t j = 0; j < n; ++j) below += static_cast<std::size_t>(was[j] < was[i]);
            keyed[below] = was[i];
        }
    } else if (!CountingSort(keyed)) {
        std::sort(keyed.begin(), keyed.end());
    }
    const int lastIndex = static_cast<int>(sorts_.size()) - 1;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && (keyed[j] >> 31) == (keyed[i] >> 31)) ++j;
        if (j - i > 1) {
            const bool tookPart = (keyed[i] >> 63) == 0;
            auto before = [&](std::uint64_t a, std::uint64_t b) {
                const PreBattleUnitItem* x = units[a & kIndexBits];
                const PreBattleUnitItem* y = units[b & kIndexBits];
                return tookPart ? BeforeBelow(x, y, lastIndex) : Before(x, y);
            };
            if (j - i <= 8) {
                for (std::size_t k = i + 1; k < j; ++k) {
                    const std::uint64_t v = keyed[k];
                    std::size_t m = k;
                    for (; m > i && before(v, keyed[m - 1]); --m) keyed[m] = keyed[m - 1];
                    keyed[m] = v;
                }
            } else {
                std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(i), keyed.begin() + static_cast<std::ptrdiff_t>(j),
                          before);
            }
        }
        i = j;
    }
}

void BattleSide::OrderScratch() const {
    const SortRecord& last = sorts_.back();
    const int lastIndex = static_cast<int>(sorts_.size()) - 1;
    orderKeys_.clear();
    for (std::size_t i = 0; i < orderUnits_.size(); ++i) {
        const PreBattleUnitItem& u = *orderUnits_[i];
        const bool tookPart = u.sideJoin_ <= lastIndex;
        orderKeys_.push_back(Keyed(tookPart, tookPart ? KeyAt(last, u) : 0, i));
    }
    SortByOrder(orderKeys_, orderUnits_.data());
}

void BattleSide::Materialise() const {
    if (sorts_.empty()) return;
    orderUnits_.assign(items_.begin(), items_.end());
    OrderScratch();
    for (std::size_t i = 0; i < orderKeys_.size(); ++i) {
        PreBattleUnitItem* u = orderUnits_[orderKeys_[i] & kIndexBits];
        items_[i] = u;
        u->sideRank_ = i;
        u->sideJoin_ = 0;
        u->sideMoves_.clear();
        u->sideStepStart_ = u->position_;
    }
    nextRank_ = items_.size();
    sorts_.clear();
    movesRecorded_ = false;
    flatValid_ = false;
}

bool BattleSide::PendingBefore(std::size_t i, std::size_t j, std::size_t levels) const {
    const std::size_t stride = Padded(items_.size());
    for (std::size_t k = levels; k-- > 0;) {
        const int a = pendKeys_[k * stride + i], b = pendKeys_[k * stride + j];
        if (a != b) return a < b;
    }
    return i < j;
}

void BattleSide::Settle() const {
    if (pendCount_ == 0) return;
    // The sorts were stable and made one after another: the order they leave compares by the latest
    // sort's key, then the one before it, ..., then the list's order before them. The latest keys
    // order the list (each entry is the key, made unsigned so it orders as the key does, above the
    // position); runs of equal keys go to the sorts before.
    const std::size_t n = items_.size();
    const std::size_t stride = Padded(n);
    std::uint64_t localOrder[kLocalUnits];
    std::uint64_t* order = localOrder;
    if (n > kLocalUnits) {
        settleScratch_.resize(n);
        order = settleScratch_.data();
    }
    const int* latest = pendKeys_.data() + (pendCount_ - 1) * stride;
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(latest[i]) ^ 0x80000000u) << 32) | i;
    }
    for (std::size_t i = 1; i < n; ++i) {
        const std::uint64_t v = order[i];
        std::size_t j = i;
        while (j > 0 && order[j - 1] > v) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = v;
    }
    if (pendCount_ > 1) {
        for (std::size_t a = 0; a < n;) {
            std::size_t b = a + 1;
            while (b < n && (order[b] >> 32) == (order[a] >> 32)) ++b;
            for (std::size_t x = a + 1; x < b; ++x) {
                const std::uint64_t v = order[x];
                std::size_t y = x;
                while (y > a && PendingBefore(v & 0xffffffffu, order[y - 1] & 0xffffffffu, pendCount_ - 1)) {
                    order[y] = order[y - 1];
                    --y;
                }
                order[y] = v;
            }
            a = b;
        }
    }
    pendCount_ = 0;
    bool moved = false;
    for (std::size_t i = 0; i < n && !moved; ++i) moved = (order[i] & 0xffffffffu) != i;
    if (!moved) return;
    PreBattleUnitItem* localUnits[kLocalUnits];
    PreBattleUnitItem** was = localUnits;
    if (n > kLocalUnits) {
        unitScratch_.assign(items_.begin(), items_.end());
        was = unitScratch_.data();
    } else {
        std::copy(items_.begin(), items_.end(), was);
    }
    for (std::size_t i = 0; i < n; ++i) items_[i] = was[order[i] & 0xffffffffu];
    if (flatValid_) {
        // The flat places follow the units.
        auto permute = [&](auto& values) {
            using T = typename std::remove_reference_t<decltype(values)>::value_type;
            T local[kLocalUnits];
            std::vector<T> wide;
            T* from = local;
            if (n > kLocalUnits) {
                wide.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
                from = wide.data();
            } else {
                std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), from);
            }
            for (std::size_t i = 0; i < n; ++i) values[i] = from[order[i] & 0xffffffffu];
        };
        permute(flatX_);
        permute(flatY_);
        permute(flatZ_);
        permute(flatHalf_);
        permute(flatHeight_);
        for (std::size_t i = 0; i < n; ++i) items_[i]->sideIndex_ = static_cast<std::uint32_t>(i);
    }
    // Ranks are written when a unit joins (SettleRanks): until then the list's order is theirs.
    ranksStale_ = true;
}

void BattleSide::BuildFlat() const {
    const std::size_t n = items_.size(), padded = Padded(n);
    flatX_.resize(padded);
    flatY_.resize(padded);
    flatZ_.resize(padded);
    flatHalf_.resize(padded);
    flatHeight_.resize(padded);
    for (std::size_t i = 0; i < n; ++i) {
        PreBattleUnitItem* u = items_[i];
        u->sideIndex_ = static_cast<std::uint32_t>(i);
        flatX_[i] = u->position_.x;
        flatY_[i] = u->position_.y;
        flatZ_[i] = u->position_.z;
        flatHalf_[i] = u->halfWidth_;
        flatHeight_[i] = u->bodyHeight_;
    }
    // The padding is far away: it never passes a reach or radius test.
    for (std::size_t i = n; i < padded; ++i) {
        flatX_[i] = flatY_[i] = flatZ_[i] = 1e30f;
        flatHalf_[i] = 0;
        flatHeight_[i] = 0.0f;
    }
    flatValid_ = true;
}

void BattleSide::EdgeKeys(Vec3 at, int halfWidth, std::size_t count, int* keys) const {
    // The edge distance of Distance3, worked out four units at a time (the same operations in the
    // same order, each correctly rounded, so the same values).
#if defined(__SSE2__)
    const __m128 ax = _mm_set1_ps(at.x), ay = _mm_set1_ps(at.y), az = _mm_set1_ps(at.z);
    const __m128i own = _mm_set1_epi32(halfWidth);
    // (The lists' places taken once: the stores below may alias anything as far as the compiler knows.)
    const float *fx = flatX_.data(), *fy = flatY_.data(), *fz = flatZ_.data();
    const int* fh = flatHalf_.data();
    for (std::size_t i = 0; i < count; i += 4) {
        const __m128 dx = _mm_sub_ps(ax, _mm_loadu_ps(fx + i));
        const __m128 dy = _mm_sub_ps(ay, _mm_loadu_ps(fy + i));
        const __m128 dz = _mm_sub_ps(az, _mm_loadu_ps(fz + i));
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128i whole = _mm_cvttps_epi32(_mm_sqrt_ps(d2));
        const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fh + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + i), _mm_sub_epi32(_mm_sub_epi32(whole, own), half));
    }
#else
    for (std::size_t i = 0; i < count; ++i) {
        keys[i] = static_cast<int>(Distance3(at, {flatX_[i], flatY_[i], flatZ_[i]})) - halfWidth - flatHalf_[i];
    }
#endif
}

std::size_t BattleSide::PendingHead() const {
    if (pendHead_ >= 0) return static_cast<std::size_t>(pendHead_);
    const std::size_t n = items_.size();
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (PendingBefore(i, best, pendCount_)) best = i;
    }
    pendHead_ = static_cast<int>(best);
    return best;
}

void BattleSide::EndStep() {
    // (Ordering the list forgets the moves: whether any were made is asked first.)
    const bool moved = movesRecorded_;
    Materialise();
    if (!moved) return;
    if (Large()) ResetOccupied();
    for (PreBattleUnitItem* u : items_) {
        u->sideMoves_.clear();
        u->sideStepStart_ = u->position_;
        if (u->sideInGrid_) GrowOccupied(u->sideCellX_, u->sideCellY_);
    }
    movesRecorded_ = false;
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
    const std::uint32_t slot = cell.count++;
    unit->sideCellIndex_ = slot;
    unit->sideInGrid_ = true;
    GrowOccupied(cx, cy);
    if (slot % 4 == 0) cell.quads.push_back(EmptyLanes<Quad>());
    Quad& q = cell.quads[slot / 4];
    const std::uint32_t lane = slot % 4;
    q.x[lane] = unit->position_.x;
    q.y[lane] = unit->position_.y;
    q.z[lane] = unit->position_.z;
    q.halfWidth[lane] = unit->halfWidth_;
    q.unit[lane] = unit;
    // Sorts up to now are older than this place (or the unit was not here for them).
    q.since[lane] = g_seq;
}

void BattleSide::GridErase(PreBattleUnitItem* unit) {
    if (!unit->sideInGrid_) return;
    unit->sideInGrid_ = false;
    const Cell* c = CellAt(unit->sideCellX_, unit->sideCellY_);
    if (!c) return;
    Cell& cell = const_cast<Cell&>(*c);
    const std::size_t i = unit->sideCellIndex_;
    if (i >= cell.count || cell.quads[i / 4].unit[i % 4] != unit) return;
    // The cell's last unit takes the place of the one leaving.
    const std::size_t last = cell.count - 1;
    Quad& to = cell.quads[i / 4];
    Quad& from = cell.quads[last / 4];
    const std::size_t a = i % 4, b = last % 4;
    if (i != last) {
        to.x[a] = from.x[b];
        to.y[a] = from.y[b];
        to.z[a] = from.z[b];
        to.halfWidth[a] = from.halfWidth[b];
        to.unit[a] = from.unit[b];
        to.since[a] = from.since[b];
        to.unit[a]->sideCellIndex_ = i;
    }
    from.x[b] = from.y[b] = from.z[b] = kInfinity;
    from.halfWidth[b] = 0;
    from.unit[b] = nullptr;
    from.since[b] = 0;
    --cell.count;
    if (cell.count % 4 == 0) cell.quads.pop_back();
}

void BattleSide::MovedInGrid(PreBattleUnitItem& unit) {
    const std::uint64_t seq = ++g_seq;
    unit.sideMoves_.emplace_back(seq, unit.position_);
    lastMoveSeq_ = seq;
    movesRecorded_ = true;
    const int cx = CellOf(unit.position_.x), cy = CellOf(unit.position_.y);
    if (!unit.sideInGrid_ || cx != unit.sideCellX_ || cy != unit.sideCellY_) {
        GridErase(&unit);
        GridInsert(&unit);
    } else {
        Quad& q = const_cast<Cell*>(CellAt(cx, cy))->quads[unit.sideCellIndex_ / 4];
        const std::size_t lane = unit.sideCellIndex_ % 4;
        q.x[lane] = unit.position_.x;
        q.y[lane] = unit.position_.y;
        q.z[lane] = unit.position_.z;
        q.since[lane] = seq;
    }
}

void BattleSide::BodyChanged(const PreBattleUnitItem& unit) {
    tallest_ = std::max(tallest_, unit.bodyHeight_);
    widest_ = std::max(widest_, unit.halfWidth_);
    flatValid_ = false;
    if (unit.sideInGrid_) {
        if (const Cell* c = CellAt(unit.sideCellX_, unit.sideCellY_)) {
            const_cast<Cell*>(c)->quads[unit.sideCellIndex_ / 4].halfWidth[unit.sideCellIndex_ % 4] = unit.halfWidth_;
        }
    }
}

namespace {

// The square of the distance from (x, y) to the square of grid cell (cx, cy) (0 inside it).
inline float CellDistance2(float x, float y, int cx, int cy) {
    const float x0 = static_cast<float>(cx) * kCell, y0 = static_cast<float>(cy) * kCell;
    const float dx = x < x0 ? x0 - x : (x > x0 + kCell ? x - (x0 + kCell) : 0.0f);
    const float dy = y < y0 ? y0 - y : (y > y0 + kCell ? y - (y0 + kCell) : 0.0f);
    return dx * dx + dy * dy;
}

}  // namespace

int BattleSide::Nearest(Vec3 at, int halfWidth, std::vector<PreBattleUnitItem*>* ties, int cap) const {
    int best = 0;
    bool found = false;
    const bool capped = cap != std::numeric_limits<int>::max();
    // A unit, cell or ring beyond this edge distance cannot hold the answer.
    auto bound = [&] { return found ? std::min(best, cap) : cap; };
    // bound() + halfWidth + 1, worked out again whenever the bound changes.
    long long limitBase = static_cast<long long>(cap) + halfWidth + 1;
    // Worked out again with it: a squared centre distance at or above which no unit is within the
    // bound whatever its half width (the widest's limit squared, rounded up to a float), which sorts
    // out most units before the exact test; and the square of the distance at which a whole cell is
    // (a margin of 3 for rounding: no unit of a cell is nearer than the cell's square).
    float reject = kInfinity;
    float cellReject = std::numeric_limits<float>::infinity();
    auto bounded = [&] {
        const long long most = limitBase + widest_;
        if (most <= 0) {
            reject = 0.0f;
        } else {
            const double square = static_cast<double>(most) * static_cast<double>(most);
            reject = static_cast<float>(square);
            if (static_cast<double>(reject) < square) reject = std::nextafter(reject, std::numeric_limits<float>::infinity());
        }
        const float far = static_cast<float>(static_cast<double>(bound()) + halfWidth + widest_ + 3);
        cellReject = far > 0.0f ? far * far : std::numeric_limits<float>::infinity();
    };
    if (capped) bounded();
    // The edge distance of a unit at centre distance d (d as Distance3 gives it).
    auto consider = [&](float d2, int uHalf, PreBattleUnitItem* u) FK_INLINE {
        if (found || capped) {
            // (A unit of any half width is further than the bound from here on.)
            if (d2 >= reject) return;
            // The unit is further than the bound when its truncated distance exceeds bound + both
            // halves, that is when the distance reaches limit = bound + both halves + 1 (sqrt is
            // correctly rounded and monotonic, so d2 >= limit^2 means sqrt(d2) >= limit).
            const long long limit = limitBase + uHalf;
            if (limit <= 0 || static_cast<double>(d2) >= static_cast<double>(limit) * static_cast<double>(limit)) return;
        }
        const int e = static_cast<int>(std::sqrt(d2)) - halfWidth - uHalf;
        if (!found || e < best) {
            found = true;
            best = e;
            limitBase = static_cast<long long>(bound()) + halfWidth + 1;
            bounded();
            if (ties) ties->assign(1, u);
        } else if (e == best && ties) {
            ties->push_back(u);
        }
    };
    if (!Large()) {
        for (PreBattleUnitItem* u : items_) {
            const float dx = at.x - u->position_.x, dy = at.y - u->position_.y, dz = at.z - u->position_.z;
            consider(dx * dx + dy * dy + dz * dz, u->halfWidth_, u);
        }
        return best;
    }
    if (occMaxCx_ < occMinCx_) return best;
    // Rings around the place's cell, clipped to the box that holds the units: rings that miss the box
    // are skipped.
    const int cx = CellOf(at.x), cy = CellOf(at.y);
    const int bx0 = occMinCx_, bx1 = occMaxCx_, by0 = occMinCy_, by1 = occMaxCy_;
    const int first = std::max({0, bx0 - cx, cx - bx1, by0 - cy, cy - by1});
    const int reach = std::max({std::abs(cx - bx0), std::abs(cx - bx1), std::abs(cy - by0), std::abs(cy - by1)});
    auto cell = [&](int x, int y) FK_INLINE {
        const Cell& c = *CellAt(x, y);
        if (c.count == 0) return;
        if ((found || capped) && CellDistance2(at.x, at.y, x, y) >= cellReject) return;
        // Four units at a time: those at or above `reject` are out whatever their half widths.
        for (std::size_t qi = 0; qi < c.quads.size(); ++qi) {
            const Quad& q = c.quads[qi];
            alignas(16) float d2[4];
            unsigned lanes = LanesBelow(q.x, q.y, q.z, at, reject, d2) & LanesHeld(c.count, qi);
            while (lanes) {
                const int i = std::countr_zero(lanes);
                lanes &= lanes - 1;
                consider(d2[i], q.halfWidth[i], q.unit[i]);
            }
        }
    };
    for (int r = first; r <= reach; ++r) {
        const int x0 = std::max(cx - r, bx0), x1 = std::min(cx + r, bx1);
        const int y0 = std::max(cy - r, by0), y1 = std::min(cy + r, by1);
        for (int x = x0; x <= x1; ++x) {
            if (x == cx - r || x == cx + r) {
                for (int y = y0; y <= y1; ++y) cell(x, y);
            } else {
                if (cy - r >= by0 && cy - r <= by1) cell(x, cy - r);
                if (r > 0 && cy + r >= by0 && cy + r <= by1) cell(x, cy + r);
            }
        }
        // Every unit of ring r + 1 is at least r cells away, so at an edge distance of at least this.
        if ((found || capped) && static_cast<long long>(static_cast<float>(r) * kCell) - halfWidth - widest_ > bound()) break;
    }
    return best;
}

int BattleSide::SortBy(const PreBattleUnitItem& sorter) {
    if (items_.empty()) return 0;
    if (items_.size() == 1) {
        return static_cast<int>(Distance3(sorter.position_, items_.front()->position_)) - sorter.halfWidth_ -
               items_.front()->halfWidth_;
    }
    if (!Large()) {
        // A small side keeps the sort's keys and applies it when the order is read (Settle): a read
        // of the head alone, or of a few neighbours, needs no reordering of the list.
        if (!sorts_.empty()) Materialise();
        const std::size_t n = items_.size();
        if (pendCount_ == kMaxPending) Settle();
        EnsureFlat();
        const std::size_t stride = Padded(n);
        if (pendKeys_.size() < (pendCount_ + 1) * stride) pendKeys_.resize((pendCount_ + 1) * stride);
        int* keys = pendKeys_.data() + pendCount_ * stride;
        EdgeKeys(sorter.position_, sorter.halfWidth_, stride, keys);
        int head = keys[0];
        int headAt = 0;
        for (std::size_t i = 1; i < n; ++i) {
            if (keys[i] < head) {
                head = keys[i];
                headAt = static_cast<int>(i);
            } else if (keys[i] == head) {
                headAt = -1;  // a tie: the earlier sorts decide (worked out when the head is read)
            }
        }
        ++pendCount_;
        pendHead_ = headAt;
        return head;
    }
    // The unit that was nearest at the sorter's latest sort bounds the search.
    int cap = std::numeric_limits<int>::max();
    if (sorter.nearestSide_ == id_ && sorter.nearestSlot_ < bySlot_.size()) {
        if (const PreBattleUnitItem* hint = bySlot_[sorter.nearestSlot_]) {
            cap = static_cast<int>(Distance3(sorter.position_, hint->position_)) - sorter.halfWidth_ - hint->halfWidth_;
        }
    }
    const int best = Nearest(sorter.position_, sorter.halfWidth_, &lastTies_, cap);
    if (!lastTies_.empty()) {
        PreBattleUnitItem& self = const_cast<PreBattleUnitItem&>(sorter);
        self.nearestSide_ = id_;
        self.nearestSlot_ = lastTies_.front()->sideSlot_;
    }
    sorts_.push_back({sorter.position_, sorter.halfWidth_, ++g_seq});
    lastTiesSeq_ = g_seq;  // the head is among these until something moves or leaves
    return best;
}

PreBattleUnitItem* BattleSide::FrontOfOrder() const {
    if (items_.empty()) return nullptr;
    if (pendCount_ > 0) return items_[PendingHead()];
    if (sorts_.empty()) return items_.front();
    const SortRecord& last = sorts_.back();
    if (lastMoveSeq_ < last.seq) {
        // Nothing moved since the latest sort: its nearest units (by the grid) are the candidates.
        std::vector<PreBattleUnitItem*> found;
        const std::vector<PreBattleUnitItem*>* candidates = &lastTies_;
        if (lastTiesSeq_ != last.seq) {
            Nearest(last.place, last.halfWidth, &found);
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
    if (pendCount_ > 0) {
        if (n == 1) {
            out.push_back(items_[PendingHead()]);
            return;
        }
        Settle();
    }
    if (sorts_.empty()) {
        for (std::size_t i = 0; i < items_.size() && static_cast<int>(out.size()) < n; ++i) out.push_back(items_[i]);
        return;
    }
    const SortRecord& last = sorts_.back();
    const int lastIndex = static_cast<int>(sorts_.size()) - 1;
    std::vector<int>& keys = firstKeys_;
    keys.clear();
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

std::size_t* BattleSide::NearScratch(std::size_t* local) const {
    if (items_.size() <= kLocalUnits) return local;
    nearIndex_.resize(items_.size());
    return nearIndex_.data();
}

FK_INLINE inline std::size_t BattleSide::NearPositions(const PreBattleUnitItem& unit, float radius, std::size_t* found) const {
    // Every unit is tested, four at a time; the candidates are taken by their positions in the
    // list, then put in the order the pending sorts leave.
    EnsureFlat();
    const Vec3 at = unit.position_;
    const std::size_t n = items_.size();
    std::size_t count = 0;
    const float r2 = radius * radius;
#if defined(__SSE2__)
    const __m128 ax = _mm_set1_ps(at.x), ay = _mm_set1_ps(at.y), az = _mm_set1_ps(at.z);
    const __m128 reach = _mm_set1_ps(r2), zero = _mm_setzero_ps();
    const float *fx = flatX_.data(), *fy = flatY_.data(), *fz = flatZ_.data();
    PreBattleUnitItem* const* items = items_.data();
    for (std::size_t i = 0; i < n; i += 4) {
        const __m128 dx = _mm_sub_ps(ax, _mm_loadu_ps(fx + i));
        const __m128 dy = _mm_sub_ps(ay, _mm_loadu_ps(fy + i));
        const __m128 dz = _mm_sub_ps(az, _mm_loadu_ps(fz + i));
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(d2, reach), _mm_cmpgt_ps(d2, zero))));
        while (mask) {
            const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(mask));
            mask &= mask - 1;
            found[count] = j;
            count += items[j] != &unit;
        }
    }
#else
    for (std::size_t i = 0; i < n; ++i) {
        const float ax = at.x - flatX_[i], ay = at.y - flatY_[i], az = at.z - flatZ_[i];
        const float d2 = ax * ax + ay * ay + az * az;
        if (d2 < r2 && d2 > 0.0f && items_[i] != &unit) found[count++] = i;
    }
#endif
    if (count > 1 && pendCount_ > 0) {
        for (std::size_t a = 1; a < count; ++a) {
            const std::size_t v = found[a];
            std::size_t b = a;
            while (b > 0 && PendingBefore(v, found[b - 1], pendCount_)) {
                found[b] = found[b - 1];
                --b;
            }
            found[b] = v;
        }
    }
    return count;
}

void BattleSide::Near(const PreBattleUnitItem& unit, float radius, List& out) const {
    out.clear();
    const Vec3 at = unit.position_;
    // Both branches make the caller's test: inside the radius, not at the very place.
    if (!Large()) {
        std::size_t local[kLocalUnits];
        std::size_t* found = NearScratch(local);
        const std::size_t count = NearPositions(unit, radius, found);
        for (std::size_t i = 0; i < count; ++i) out.push_back(items_[found[i]]);
        // A small side with sorts left from when it was large puts what it found in their order.
        if (out.size() <= 1 || sorts_.empty()) return;
        orderUnits_.assign(out.begin(), out.end());
        OrderScratch();
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = orderUnits_[orderKeys_[i] & kIndexBits];
        return;
    }
    std::size_t kept = 0;
    // The cells the square around the circle touches, but those wholly outside the circle.
    const int x0 = std::max(CellOf(at.x - radius), occMinCx_), x1 = std::min(CellOf(at.x + radius), occMaxCx_);
    const int y0 = std::max(CellOf(at.y - radius), occMinCy_), y1 = std::min(CellOf(at.y + radius), occMaxCy_);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Cell& c = *CellAt(x, y);
            if (c.count == 0 || CellDistance2(at.x, at.y, x, y) > (radius + 1.0f) * (radius + 1.0f)) continue;
            // Four units at a time; every lane is written at the end and kept when it passes (no
            // branch per unit).
            if (nearFound_.size() < kept + 4 * c.quads.size()) nearFound_.resize(2 * (kept + 4 * c.quads.size()));
            auto* to = nearFound_.data();
            const float r2 = radius * radius;
            for (std::size_t qi = 0; qi < c.quads.size(); ++qi) {
                const Quad& q = c.quads[qi];
                const unsigned lanes = LanesWithin(q.x, q.y, q.z, at, r2) & LanesHeld(c.count, qi);
                const std::uintptr_t group = reinterpret_cast<std::uintptr_t>(&q);
                for (std::uint32_t i = 0; i < 4; ++i) {
                    to[kept] = group | i;
                    kept += (lanes >> i) & 1u;
                }
            }
        }
    }
    // (Only a unit's own lane lies at its very place; the test above leaves it out.)
    auto groupOf = [](std::uintptr_t v) { return reinterpret_cast<const Quad*>(v & ~std::uintptr_t{3}); };
    std::size_t passed = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        const std::uintptr_t v = nearFound_[i];
        nearFound_[passed] = v;
        passed += groupOf(v)->unit[v & 3] != &unit;
    }
    kept = passed;
    if (kept <= 1 || sorts_.empty()) {
        for (std::size_t i = 0; i < kept; ++i) out.push_back(groupOf(nearFound_[i])->unit[nearFound_[i] & 3]);
        if (out.size() > 1) std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->sideRank_ < b->sideRank_; });
        return;
    }
    // The latest sort's keys: a unit whose place in the grid is older than the sort took part in it
    // from that place; the others have theirs from the move records.
    const SortRecord& last = sorts_.back();
    const int lastIndex = static_cast<int>(sorts_.size()) - 1;
    orderUnits_.resize(kept);
    orderKeys_.resize(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const Quad& q = *groupOf(nearFound_[i]);
        const std::size_t l = nearFound_[i] & 3;
        PreBattleUnitItem* u = q.unit[l];
        orderUnits_[i] = u;
        if (q.since[l] < last.seq) {
            const float dx = last.place.x - q.x[l], dy = last.place.y - q.y[l], dz = last.place.z - q.z[l];
            orderKeys_[i] =
                Keyed(true, static_cast<int>(std::sqrt(dx * dx + dy * dy + dz * dz)) - last.halfWidth - q.halfWidth[l], i);
        } else {
            const bool tookPart = u->sideJoin_ <= lastIndex;
            orderKeys_[i] = Keyed(tookPart, tookPart ? KeyAt(last, *u) : 0, i);
        }
    }
    SortByOrder(orderKeys_, orderUnits_.data());
    out.resize(kept);
    for (std::size_t i = 0; i < kept; ++i) out[i] = orderUnits_[orderKeys_[i] & kIndexBits];
}

Vec3 BattleSide::AddSeparation(const PreBattleUnitItem& unit, float radius, float strength, Vec3 dir,
                               List& scratch) const {
    const Vec3 at = unit.position_;
    // (A place Near found passes the radius test, d2 > 0 included.)
    auto push = [&](Vec3 away, float d2) {
        const float d = std::sqrt(d2);
        dir = dir + away * (1.0f / d) * (strength / d);
    };
    if (!Large() && sorts_.empty()) {
        // The places come from the flat copies (the very values of the units' places), by the
        // positions Near would take its units from, in the same order.
        std::size_t local[kLocalUnits];
        std::size_t* found = NearScratch(local);
        const std::size_t count = NearPositions(unit, radius, found);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t j = found[i];
            const Vec3 away(at.x - flatX_[j], at.y - flatY_[j], at.z - flatZ_[j]);
            push(away, away.x * away.x + away.y * away.y + away.z * away.z);
        }
        return dir;
    }
    Near(unit, radius, scratch);
    for (const PreBattleUnitItem* mate : scratch) {
        const Vec3 away = at - mate->position_;
        const float d2 = away.x * away.x + away.y * away.y + away.z * away.z;
        if (d2 >= radius * radius || d2 <= 0.0f) continue;
        push(away, d2);
    }
    return dir;
}

void BattleSide::InBox(float minX, float maxX, float minY, float maxY, List& out) const {
    if (!Large()) {
        out.insert(out.end(), items_.begin(), items_.end());
        return;
    }
    // A body stands on its place and rises above it: a unit up to the tallest body below the box counts.
    const int x0 = CellOf(minX - static_cast<float>(widest_)), x1 = CellOf(maxX + static_cast<float>(widest_));
    const int y0 = CellOf(minY - tallest_), y1 = CellOf(maxY);
    for (int x = std::max(x0, minCx_); x <= std::min(x1, maxCx_); ++x) {
        for (int y = std::max(y0, minCy_); y <= std::min(y1, maxCy_); ++y) {
            const Cell& c = *CellAt(x, y);
            for (std::uint32_t i = 0; i < c.count; ++i) out.push_back(c.quads[i / 4].unit[i % 4]);
        }
    }
}
