#include "battle/PreBallistic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "battle/BattleField.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"

using engine::Vec3;

namespace {

// Which units the point (x, y) may touch, four at a time (bit i for unit i of the four): it is
// within reach along x (|x - ux| <= half width + radius), and not further than the radius below the
// body's foot or above its top along y. The same float operations as the contact test itself, so a
// unit left out is one that test finds apart (PreBallistic::MayOverlap is the same test for one).
class MayTouch {
public:
    MayTouch(float x, float y)
#if defined(__SSE2__)
        : px_(_mm_set1_ps(x)),
          py_(_mm_set1_ps(y)),
          radius_(_mm_set1_ps(PreBallistic::kRadius)),
          lowest_(_mm_sub_ps(_mm_setzero_ps(), radius_)),
          sign_(_mm_set1_ps(-0.0f))
#else
        : x_(x),
          y_(y)
#endif
    {
    }

    unsigned Four(const float* xs, const float* ys, const int* halves, const float* heights) const {
#if defined(__SSE2__)
        // Along x first: most units are out of reach there, and their places along y are not read.
        const __m128 dist = _mm_andnot_ps(sign_, _mm_sub_ps(px_, _mm_loadu_ps(xs)));
        const __m128 reach =
            _mm_add_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(halves))), radius_);
        const __m128 alongX = _mm_cmple_ps(dist, reach);
        if (_mm_movemask_ps(alongX) == 0) return 0;
        const __m128 foot = _mm_loadu_ps(ys);
        const __m128 below = _mm_sub_ps(py_, foot);                                     // y - foot
        const __m128 above = _mm_sub_ps(py_, _mm_add_ps(foot, _mm_loadu_ps(heights)));  // y - (foot + height)
        const __m128 near = _mm_and_ps(alongX, _mm_and_ps(_mm_cmpge_ps(below, lowest_), _mm_cmple_ps(above, radius_)));
        return static_cast<unsigned>(_mm_movemask_ps(near));
#else
        unsigned mask = 0;
        for (int i = 0; i < 4; ++i) {
            const bool alongX = std::abs(x_ - xs[i]) <= static_cast<float>(halves[i]) + PreBallistic::kRadius;
            const bool alongY =
                y_ - ys[i] >= -PreBallistic::kRadius && y_ - (ys[i] + heights[i]) <= PreBallistic::kRadius;
            if (alongX && alongY) mask |= 1u << i;
        }
        return mask;
#endif
    }

private:
#if defined(__SSE2__)
    __m128 px_, py_, radius_, lowest_, sign_;
#else
    float x_, y_;
#endif
};

}  // namespace

PreBallistic::~PreBallistic() {
    // A flight that ended by itself has nothing left to stop (the usual case: every projectile leaves
    // once it has hit or arrived).
    if (field_ && !flightEnded_) field_->Scheduler().StopAllOn(&host_);
}

void PreBallistic::Contacts::Add(PreBattleUnitItem* unit) {
    if (!spilled_ && size_ == kLocal) {
        more_.assign(local_, local_ + kLocal);
        spilled_ = true;
    }
    if (spilled_)
        more_.push_back(unit);
    else
        local_[size_] = unit;
    ++size_;
}

void PreBallistic::Contacts::Drop(const PreBattleUnitItem* unit) {
    PreBattleUnitItem** d = data();
    for (std::size_t i = 0; i < size_; ++i) {
        if (d[i] != unit) continue;
        for (std::size_t k = i + 1; k < size_; ++k) d[k - 1] = d[k];
        Resize(size_ - 1);
        return;
    }
}

bool PreBallistic::Present(const PreBattleUnitItem* unit) { return unit && !unit->IsGone(); }

bool PreBallistic::Alive(PreBattleUnitItem* unit) const {
    return unit && unit->battleUnitBase && unit->battleUnitBase->isAlive();
}

void PreBallistic::Launch(BattleField* field, PreBattleUnitItem* shooter, PreBattleUnitItem* target) {
    field_ = field;
    attackUnitItem = shooter;
    beAttackedBattleUnitItem = target;
    position_ = shooter->Position() + Vec3(0.0f, 100.0f, 0.0f);
    position_.z = 0.0f;
    goal_ = target->Position();
    // OnTouch counts a contact only with a unit of the shooter's enemies, or of its target's side
    // once the shooter is gone. For a hero's shot at a unit that is not a hero, that is always the
    // enemies' side (a unit's side and lists are set once, when it enters the field): its contacts
    // with the heroes are never looked at, so they are not followed.
    walkHeroes_ = !(shooter->enemyBattleUnitItemList == &field->enemyBattleUnitItemList &&
                    !field->teammateBattleUnitItemList.Contains(target));
    JoinBattle(field);
    field->projectilesLaunched += 1;
    field->Scheduler().Start(Flight(), nullptr, &host_);
}

float PreBallistic::Rotation() const { return headed_ ? std::atan2(heading_.y, heading_.x) * 57.29578f : 0.0f; }

engine::Routine PreBallistic::Flight() {
    for (;;) {
        co_await engine::EndOfFrame();
        if (hit_) break;
        const bool targetThere = Present(beAttackedBattleUnitItem);
        if (Vec3::Distance(position_, goal_) <= 0.1f) {
            // Arrived: a living target has been touched by now; otherwise the shot is lost here.
            hit_ = true;
            break;
        }
        if (targetThere && Alive(beAttackedBattleUnitItem)) goal_ = beAttackedBattleUnitItem->Position();
        const Vec3 to = goal_ - position_;
        const float len = to.Length();
        if (len > 1e-6f) {
            heading_ = to;
            headed_ = true;
            const float step = static_cast<float>(moveSpeed) * BattleField::kStep;
            position_ = step >= len ? goal_ : position_ + to * (step / len);
        }
    }
    flightEnded_ = true;
}

inline bool PreBallistic::Overlaps(const PreBattleUnitItem* unit) const {
    const Vec3 p = unit->Position();
    const float hw = static_cast<float>(unit->HalfWidth());
    if (!(std::abs(position_.x - p.x) <= hw + kRadius)) return false;
    const float h = unit->BodyHeight();
    const float cx = std::clamp(position_.x, p.x - hw, p.x + hw);
    const float cy = std::clamp(position_.y, p.y, p.y + h);
    const float dx = position_.x - cx, dy = position_.y - cy;
    return dx * dx + dy * dy <= kRadius * kRadius;
}

bool PreBallistic::MayOverlap(const PreBattleUnitItem* unit) const {
    const Vec3 p = unit->Position();
    const bool alongX = std::abs(position_.x - p.x) <= static_cast<float>(unit->HalfWidth()) + kRadius;
    const float below = position_.y - p.y;
    const float above = position_.y - (p.y + unit->BodyHeight());
    return alongX && below >= -kRadius && above <= kRadius;
}

bool PreBallistic::TouchAmong(PreBattleUnitItem* const* units, std::uint64_t candidates, Contacts& touching) {
    while (candidates) {
        PreBattleUnitItem* u = units[__builtin_ctzll(candidates)];
        candidates &= candidates - 1;
        // A unit still listed overlaps (the contacts that ended were dropped first).
        if (touching.Has(u) || !Overlaps(u)) continue;
        touching.Add(u);
        OnTouch(u);
        if (hit_) return true;
    }
    return false;
}

void PreBallistic::StepContacts() {
    if (hit_ || !field_) return;
    // Which of the units touched first does not matter: the hit always goes to the projectile's own
    // target, so the units near the projectile (and those it was touching) are enough. A contact
    // with a unit of either side is remembered until it ends: the side that counts as the enemy
    // changes when the shooter and its target are gone. Once a contact hits, nothing of this
    // projectile's contacts is read again.
    const BattleSide* sides[2] = {&field_->teammateBattleUnitItemList, &field_->enemyBattleUnitItemList};
    const MayTouch probe(position_.x, position_.y);  // (the projectile does not move in here)
    for (int sideIndex = walkHeroes_ ? 0 : 1; sideIndex < 2; ++sideIndex) {
        const BattleSide* side = sides[sideIndex];
        Contacts& touching = touching_[sideIndex];
        if (side->WalkedWhole()) {
            // Every unit of the side is a candidate. A contact changes no list: a hit unit that dies
            // leaves at the completion of its death, later in the step.
            // First the contacts of this side that ended (a unit that left the side stays listed).
            if (!touching.empty()) {
                touching.KeepIf(
                    [&](const PreBattleUnitItem* t) { return !side->Contains(t) || (MayOverlap(t) && Overlaps(t)); });
            }
            // Then the new ones, among the units the four-at-a-time test lets through: up to 64 units
            // are sorted out at once, with nothing else in the loop (the padding never passes).
            const BattleSide::List& units = side->Unordered();
            const float* xs = side->PlacesX();
            const float* ys = side->PlacesY();
            const int* halves = side->HalfWidths();
            const float* heights = side->BodyHeights();
            const std::size_t n = units.size();
            std::size_t base = 0;
            do {
                const std::size_t end = n - base > 64 ? base + 64 : n;
                std::uint64_t may = 0;
                for (std::size_t k = base; k < end; k += 4) {
                    may |= std::uint64_t{probe.Four(xs + k, ys + k, halves + k, heights + k)} << (k - base);
                }
                if (may && TouchAmong(units.data() + base, may, touching)) return;
                base += 64;
            } while (base < n);
            continue;
        }
        scratch_.clear();
        side->InBox(position_.x - kRadius, position_.x + kRadius, position_.y - kRadius, position_.y + kRadius,
                    scratch_);
        for (PreBattleUnitItem* t : touching) {
            if (side->Contains(t) && std::find(scratch_.begin(), scratch_.end(), t) == scratch_.end())
                scratch_.push_back(t);
        }
        for (PreBattleUnitItem* u : scratch_) {
            if (hit_) return;
            if (!Overlaps(u)) {
                touching.Drop(u);
                continue;
            }
            if (touching.Has(u)) continue;  // no new contact
            touching.Add(u);
            OnTouch(u);
        }
    }
}

void PreBallistic::OnTouch(PreBattleUnitItem* unit) {
    PreBattleUnitItem* shooter = Present(attackUnitItem) ? attackUnitItem : nullptr;
    const BattleSide* enemies = nullptr;
    if (shooter) {
        enemies = shooter->enemyBattleUnitItemList;
    } else if (field_) {
        // The shooter is gone; its side is known from the target's side.
        const bool targetIsHero =
            Present(beAttackedBattleUnitItem) && field_->teammateBattleUnitItemList.Contains(beAttackedBattleUnitItem);
        enemies = targetIsHero ? &field_->teammateBattleUnitItemList : &field_->enemyBattleUnitItemList;
    }
    if (!enemies || !enemies->Contains(unit)) return;
    PreBattleUnitItem* target = Present(beAttackedBattleUnitItem) ? beAttackedBattleUnitItem : nullptr;
    if (shooter && target && Alive(target)) {
        shooter->DoAttack(target, "远程普通攻击", -1);
    }
    hit_ = true;
}
