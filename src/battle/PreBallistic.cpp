#include "battle/PreBallistic.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "battle/BattleField.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"

using engine::Vec3;

namespace {

// Which of four units (bit i for unit i) the point (x, y) may touch: it is within reach along x
// (|x - ux| <= half width + radius), and not further than the radius below the body's foot or above
// its top along y. The same float operations as the contact test itself, so a unit left out is one
// that test finds apart.
unsigned MayTouch(float x, float y, const float* xs, const float* ys, const int* halves, const float* heights) {
#if defined(__SSE2__)
    const __m128 d = _mm_sub_ps(_mm_set1_ps(x), _mm_loadu_ps(xs));
    const __m128 dist = _mm_andnot_ps(_mm_set1_ps(-0.0f), d);
    const __m128 radius = _mm_set1_ps(PreBallistic::kRadius);
    const __m128 reach = _mm_add_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(halves))), radius);
    const __m128 py = _mm_set1_ps(y);
    const __m128 foot = _mm_loadu_ps(ys);
    const __m128 below = _mm_sub_ps(py, foot);                                    // y - foot
    const __m128 above = _mm_sub_ps(py, _mm_add_ps(foot, _mm_loadu_ps(heights)));  // y - (foot + height)
    const __m128 near = _mm_and_ps(_mm_cmple_ps(dist, reach),
                                   _mm_and_ps(_mm_cmpge_ps(below, _mm_sub_ps(_mm_setzero_ps(), radius)),
                                              _mm_cmple_ps(above, radius)));
    return static_cast<unsigned>(_mm_movemask_ps(near));
#else
    unsigned mask = 0;
    for (int i = 0; i < 4; ++i) {
        const bool alongX = std::abs(x - xs[i]) <= static_cast<float>(halves[i]) + PreBallistic::kRadius;
        const bool alongY = !(y - ys[i] < -PreBallistic::kRadius) && !(y - (ys[i] + heights[i]) > PreBallistic::kRadius);
        if (alongX && alongY) mask |= 1u << i;
    }
    return mask;
#endif
}

}  // namespace

PreBallistic::~PreBallistic() {
    if (field_) field_->Scheduler().StopAllOn(&host_);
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
    JoinBattle(field);
    field->projectilesLaunched += 1;
    field->Scheduler().Start(Flight(), nullptr, &host_);
}

float PreBallistic::Rotation() const { return headed_ ? std::atan2(heading_.y, heading_.x) * 57.29578f : 0.0f; }

engine::Routine PreBallistic::Flight() {
    for (;;) {
        co_await engine::EndOfFrame();
        if (hit_) co_return;
        const bool targetThere = Present(beAttackedBattleUnitItem);
        if (Vec3::Distance(position_, goal_) <= 0.1f) {
            // Arrived: a living target has been touched by now; otherwise the shot is lost here.
            hit_ = true;
            co_return;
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
}

void PreBallistic::StepContacts() {
    if (hit_ || !field_) return;
    // Which of the units touched first does not matter: the hit always goes to the projectile's own
    // target, so the units near the projectile (and those it was touching) are enough. A contact
    // with a unit of either side is remembered until it ends: the side that counts as the enemy
    // changes when the shooter and its target are gone.
    // The units of the side being walked that the projectile touches (each side keeps its own).
    std::vector<PreBattleUnitItem*>* touchingSide = &touching_[0];
    auto consider = [&](PreBattleUnitItem* u) {
        std::vector<PreBattleUnitItem*>& touching = *touchingSide;
        const Vec3 p = u->Position();
        const float hw = static_cast<float>(u->HalfWidth());
        bool overlapping = std::abs(position_.x - p.x) <= hw + kRadius;
        if (overlapping) {
            const float h = u->BodyHeight();
            const float cx = std::clamp(position_.x, p.x - hw, p.x + hw);
            const float cy = std::clamp(position_.y, p.y, p.y + h);
            const float dx = position_.x - cx, dy = position_.y - cy;
            overlapping = dx * dx + dy * dy <= kRadius * kRadius;
        }
        if (!overlapping) {
            if (!touching.empty()) {
                const auto it = std::find(touching.begin(), touching.end(), u);
                if (it != touching.end()) touching.erase(it);
            }
            return;
        }
        if (std::find(touching.begin(), touching.end(), u) != touching.end()) return;  // no new contact
        touching.push_back(u);
        OnTouch(u);
    };
    const BattleSide* sides[2] = {&field_->teammateBattleUnitItemList, &field_->enemyBattleUnitItemList};
    for (int sideIndex = 0; sideIndex < 2; ++sideIndex) {
        const BattleSide* side = sides[sideIndex];
        touchingSide = &touching_[sideIndex];
        std::vector<PreBattleUnitItem*>& touching = *touchingSide;
        if (side->WalkedWhole()) {
            // Every unit of the side is a candidate (those it touches among them). A contact changes no
            // list: a hit unit that dies leaves at the completion of its death, later in the step.
            const BattleSide::List& units = side->Unordered();
            const float* xs = side->PlacesX();
            const float* ys = side->PlacesY();
            const int* halves = side->HalfWidths();
            const float* heights = side->BodyHeights();
            const std::size_t n = units.size();
            for (std::size_t i = 0; i < n; i += 4) {
                const unsigned may = MayTouch(position_.x, position_.y, xs + i, ys + i, halves + i, heights + i);
                // A unit the projectile cannot touch only stops being touched (nothing to do while
                // it touches nothing of this side): the others get the whole test.
                unsigned visit = touching.empty() ? may : (n - i >= 4 ? 0xfu : (1u << (n - i)) - 1u);
                while (visit) {
                    const unsigned j = static_cast<unsigned>(__builtin_ctz(visit));
                    visit &= visit - 1;
                    if (hit_) return;
                    PreBattleUnitItem* u = units[i + j];
                    if (may & (1u << j)) {
                        consider(u);
                    } else {
                        const auto it = std::find(touching.begin(), touching.end(), u);
                        if (it != touching.end()) touching.erase(it);
                    }
                }
            }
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
            consider(u);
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
