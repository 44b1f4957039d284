// The projectile of a ranged basic attack, in the simulation: it flies from the shooter to its target
// at 800 layout units per second and deals the hit when it touches a unit of the shooter's enemy list
// (always to its own target). The battle view draws it (BattlePanel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/BattleStepped.h"
#include "engine/Math.h"
#include "engine/Routine.h"

class PreBattleUnitItem;
class BattleField;

class PreBallistic : public BattleStepped {
public:
    static constexpr int moveSpeed = 800;
    static constexpr float kRadius = 12.0f;  // contact shape: a circle around the projectile

    PreBattleUnitItem* attackUnitItem = nullptr;
    PreBattleUnitItem* beAttackedBattleUnitItem = nullptr;
    PreBallistic() { stepsContacts_ = true; }
    ~PreBallistic() override;

    // Places the projectile at the shooter (raised by 100) and starts its flight.
    void Launch(BattleField* field, PreBattleUnitItem* shooter, PreBattleUnitItem* target);
    void StepContacts() override;
    engine::Vec3 Position() const { return position_; }
    // Heading of the flight in degrees (0 = +x).
    float Rotation() const;
    // The flight ended (a hit, or arrived where its target was); it leaves at the end of the step.
    bool HasHit() const { return hit_; }
    // Left the field.
    bool IsGone() const { return gone_; }

private:
    friend class BattleField;
    // The units a projectile touches now, of one side: kept in place up to four, on the heap beyond
    // (a projectile is made for every ranged attack, and most touch one unit or none at a time).
    class Contacts {
    public:
        bool empty() const { return size_ == 0; }
        PreBattleUnitItem* const* begin() const { return data(); }
        PreBattleUnitItem* const* end() const { return data() + size_; }
        bool Has(const PreBattleUnitItem* unit) const {
            for (PreBattleUnitItem* u : *this) {
                if (u == unit) return true;
            }
            return false;
        }
        void Add(PreBattleUnitItem* unit);
        // Drops the first entry that is `unit`, keeping the order of the others.
        void Drop(const PreBattleUnitItem* unit);
        // Drops every entry for which keep(entry) is false, keeping the order of the others.
        template <typename Keep>
        void KeepIf(Keep keep) {
            PreBattleUnitItem** d = data();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < size_; ++i) {
                if (keep(d[i])) d[kept++] = d[i];
            }
            Resize(kept);
        }

    private:
        static constexpr std::size_t kLocal = 4;
        PreBattleUnitItem** data() { return spilled_ ? more_.data() : local_; }
        PreBattleUnitItem* const* data() const { return spilled_ ? more_.data() : local_; }
        void Resize(std::size_t n) {
            size_ = n;
            if (spilled_) more_.resize(n);
        }
        PreBattleUnitItem* local_[kLocal]{};
        std::vector<PreBattleUnitItem*> more_;  // all the entries, once there were more than kLocal
        bool spilled_ = false;
        std::size_t size_ = 0;
    };

    engine::Routine Flight();
    void OnTouch(PreBattleUnitItem* unit);
    // The contact test: the projectile's circle overlaps the unit's body (a box from its foot up to
    // its height, its half width either side).
    bool Overlaps(const PreBattleUnitItem* unit) const;
    // The cheaper test MayTouch makes four units at a time (a unit it leaves out does not overlap).
    bool MayOverlap(const PreBattleUnitItem* unit) const;
    // The new contacts among units[i] for the bits i of `candidates` (once the contacts that ended
    // have been dropped); true once one hits.
    bool TouchAmong(PreBattleUnitItem* const* units, std::uint64_t candidates, Contacts& touching);
    bool Alive(PreBattleUnitItem* unit) const;
    static bool Present(const PreBattleUnitItem* unit);

    engine::RoutineHost host_;
    BattleField* field_ = nullptr;
    engine::Vec3 position_{};
    engine::Vec3 goal_{};
    // The heading is worked out when asked (only the view asks), from the latest step's direction.
    engine::Vec3 heading_{};
    bool headed_ = false;
    bool hit_ = false;
    bool gone_ = false;
    bool flightEnded_ = false;  // the flight routine ended by itself
    bool walkHeroes_ = true;    // contacts with the heroes' side can count (see Launch)
    // The units touched now, of the heroes' side and of the enemies' side.
    Contacts touching_[2];
    std::vector<PreBattleUnitItem*> scratch_;
};
