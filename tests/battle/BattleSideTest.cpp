// A side answers every question exactly as its list sorted in full would. A model list, stable-sorted
// by edge distance at every sort, is compared with the side's answers through seeded runs of sorts,
// moves, joins, departures, changes of body and step ends, on places chosen to make ties, exact
// whole distances, far units and cells left behind common.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <random>

#include "BattleFixture.h"

namespace bt {
namespace {

using engine::Vec3;

struct Layout {
    const char* name;
    std::size_t smallSideLimit;  // sides above this use the grid
    int units;                   // units the side starts with
    float spread;                // places lie within +-spread (x, y) and +-spread / 2 (z)
    float lattice;               // places are whole multiples of this (0: any float)
    float farShare;              // share of jumps that go thousands of units away
};

class BattleSideTest : public BattleTest {
public:
    // A unit of the field that belongs to `side` (its enemies are `other`), with an ordinary body
    // (half width 30) or a boss's (100). A unit that joins before it gets its body changes its half
    // width while it is on the side.
    PreBattleUnitItem* Join(BattleSide& side, BattleSide& other, Vec3 at, bool boss, bool bodyLater) {
        auto record = std::make_unique<OrdinaryEnemyData>(enBattleType::GameLevel);
        record->enemyId = boss ? kBossEnemy : kMeleeEnemy;
        record->enemyLevel = 1;
        PreBattleUnitItem* unit = panel->CreateUnit();
        unit->SetPosition(at);
        auto controller = std::make_unique<EnemyBattleUnitController>(record.get(), unit, 0.0f);
        if (bodyLater) side.push_back(unit);
        unit->SetData(std::move(controller), &side, &other);
        if (!bodyLater) side.push_back(unit);
        spawned.push_back(std::move(record));
        return unit;
    }
};

float Square3(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

void Exercise(BattleSideTest& test, BattleSide& side, BattleSide& other, const Layout& layout) {
    auto join = [&](BattleSide& s, BattleSide& o, Vec3 at, bool boss, bool later) { return test.Join(s, o, at, boss, later); };
    std::mt19937 rng(20261225);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto chance = [&](float p) { return uniform(0.0f, 1.0f) < p; };
    auto snap = [&](float v) { return layout.lattice > 0.0f ? std::round(v / layout.lattice) * layout.lattice : v; };
    auto place = [&] {
        Vec3 p{snap(uniform(-layout.spread, layout.spread)), snap(uniform(-layout.spread, layout.spread)),
               snap(uniform(-layout.spread / 2, layout.spread / 2))};
        if (chance(layout.farShare)) p.x += snap(uniform(5000.0f, 9000.0f));
        return p;
    };
    auto pick = [&](const std::vector<PreBattleUnitItem*>& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    };

    BattleSide::SetSmallSideLimit(layout.smallSideLimit);
    std::vector<PreBattleUnitItem*> model;
    for (int i = 0; i < layout.units; ++i) model.push_back(join(side, other, place(), chance(0.15f), false));
    std::vector<PreBattleUnitItem*> sorters;
    for (int i = 0; i < 12; ++i) sorters.push_back(join(other, side, place(), chance(0.2f), false));

    BattleSide::List got;
    for (int round = 0; round < 6000; ++round) {
        SCOPED_TRACE(testing::Message() << layout.name << ", round " << round);
        const float op = uniform(0.0f, 1.0f);
        if (op < 0.36f) {
            PreBattleUnitItem* s = pick(sorters);
            std::stable_sort(model.begin(), model.end(), [&](const PreBattleUnitItem* a, const PreBattleUnitItem* b) {
                return s->EdgeDistance(*a) < s->EdgeDistance(*b);
            });
            const int expected = model.empty() ? 0 : s->EdgeDistance(*model.front());
            ASSERT_EQ(side.SortBy(*s), expected);
            if (!model.empty()) {
                ASSERT_EQ(side.front(), model.front());
            }
        } else if (op < 0.58f && !model.empty()) {
            // A step towards somewhere (or a jump), as units walk: often inside the cell it is in.
            PreBattleUnitItem* u = pick(model);
            Vec3 p = u->Position();
            if (chance(0.85f)) {
                p = {snap(p.x + uniform(-12.0f, 12.0f)), snap(p.y + uniform(-12.0f, 12.0f)), snap(p.z + uniform(-6.0f, 6.0f))};
            } else {
                p = place();
            }
            u->SetPosition(p);
        } else if (op < 0.64f) {
            PreBattleUnitItem* s = pick(sorters);
            s->SetPosition({snap(s->Position().x + uniform(-20.0f, 20.0f)), snap(s->Position().y + uniform(-20.0f, 20.0f)),
                            s->Position().z});
        } else if (op < 0.76f && !model.empty()) {
            PreBattleUnitItem* u = pick(model);
            static const float kRadii[] = {150.0f, 128.0f, 64.0f, 5.0f, 300.5f};
            const float r = chance(0.3f) ? std::sqrt(Square3(u->Position(), pick(model)->Position()))
                                         : kRadii[std::uniform_int_distribution<int>(0, 4)(rng)];
            std::vector<PreBattleUnitItem*> expected;
            for (PreBattleUnitItem* v : model) {
                const float d2 = Square3(u->Position(), v->Position());
                if (v != u && d2 < r * r && d2 > 0.0f) expected.push_back(v);
            }
            side.Near(*u, r, got);
            ASSERT_EQ(got, expected) << "radius " << r;
            // The separation push adds up the found units in that order: the same bits.
            Vec3 push{0.25f, -0.5f, 0.0f};
            for (PreBattleUnitItem* v : expected) {
                const Vec3 away = u->Position() - v->Position();
                const float d = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
                push = push + away * (1.0f / d) * (100.0f / d);
            }
            const Vec3 pushed = side.AddSeparation(*u, r, 100.0f, {0.25f, -0.5f, 0.0f}, got);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(pushed.x), std::bit_cast<std::uint32_t>(push.x)) << "radius " << r;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(pushed.y), std::bit_cast<std::uint32_t>(push.y)) << "radius " << r;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(pushed.z), std::bit_cast<std::uint32_t>(push.z)) << "radius " << r;
        } else if (op < 0.82f && !model.empty()) {
            const int n = std::uniform_int_distribution<int>(1, 4)(rng);
            side.First(n, got);
            ASSERT_EQ(got, std::vector<PreBattleUnitItem*>(model.begin(), model.begin() + std::min<std::size_t>(n, model.size())));
        } else if (op < 0.86f) {
            // Joins and departures keep the side around the small-side limit when it is set low.
            const bool grow = model.size() < layout.smallSideLimit + 4 ? chance(0.7f) : chance(0.3f);
            if (grow || model.size() < 2) {
                model.push_back(join(side, other, place(), chance(0.15f), chance(0.3f)));
            } else {
                PreBattleUnitItem* u = pick(model);
                side.Remove(u);
                model.erase(std::find(model.begin(), model.end(), u));
            }
        } else if (op < 0.93f) {
            side.EndStep();
            other.EndStep();
        } else if (op < 0.95f) {
            ASSERT_EQ(side.Ordered(), model);
        } else if (!model.empty()) {
            // Everything whose centre lies in a box is among the units InBox gives.
            const Vec3 c = pick(model)->Position();
            got.clear();
            side.InBox(c.x - 40.0f, c.x + 40.0f, c.y - 40.0f, c.y + 40.0f, got);
            for (PreBattleUnitItem* v : model) {
                const Vec3 p = v->Position();
                if (p.x >= c.x - 40.0f && p.x <= c.x + 40.0f && p.y >= c.y - 40.0f && p.y <= c.y + 40.0f) {
                    ASSERT_NE(std::find(got.begin(), got.end(), v), got.end());
                }
            }
        }
        // The head is asked for after anything (a unit walks towards it after it moved or others did).
        if (!model.empty() && chance(0.3f)) {
            ASSERT_EQ(side.front(), model.front());
        }
    }
    ASSERT_EQ(side.Ordered(), model);
}

TEST_F(BattleSideTest, AnswersAsTheListSortedInFull) {
    static const Layout kLayouts[] = {
        // A dense crowd on whole places: many equal edge distances and whole centre distances.
        {"dense whole places", 0, 160, 260.0f, 1.0f, 0.0f},
        // Half-unit places spread over many cells, some far away (large distances round coarsely).
        {"spread with far units", 0, 120, 900.0f, 0.5f, 0.1f},
        // Any places, around the small-side limit: the side keeps turning large and small.
        {"around the limit", 24, 22, 400.0f, 0.0f, 0.05f},
        // Few units on a coarse lattice: ties in almost every sort.
        {"coarse lattice", 0, 60, 300.0f, 16.0f, 0.0f},
    };
    Start();
    for (const Layout& layout : kLayouts) {
        BattleSide side, other;
        Exercise(*this, side, other, layout);
        side.clear();
        other.clear();
        BattleSide::SetSmallSideLimit(48);
        if (HasFatalFailure()) return;
    }
}

// A unit that joins after a sort did not take part in it: it comes after every unit that did, however
// near the sorter it stands, until the next sort (also when a departure makes the side look again).
TEST_F(BattleSideTest, AUnitThatJoinsAfterASortComesAfterTheSortedOnes) {
    Start();
    for (std::size_t limit : {std::size_t{0}, std::size_t{48}}) {
        SCOPED_TRACE(testing::Message() << "small-side limit " << limit);
        BattleSide::SetSmallSideLimit(limit);
        BattleSide side, other;
        PreBattleUnitItem* a = Join(side, other, {100, 0, 0}, false, false);
        PreBattleUnitItem* b = Join(side, other, {200, 0, 0}, false, false);
        PreBattleUnitItem* s = Join(other, side, {0, 0, 0}, false, false);
        EXPECT_EQ(side.SortBy(*s), 40);
        PreBattleUnitItem* c = Join(side, other, {10, 0, 0}, false, false);
        side.Remove(b);
        EXPECT_EQ(side.front(), a);
        BattleSide::List got;
        side.First(2, got);
        EXPECT_EQ(got, (BattleSide::List{a, c}));
        side.Near(*s, 150.0f, got);
        EXPECT_EQ(got, (BattleSide::List{a, c}));
        EXPECT_EQ(side.SortBy(*s), -50);
        EXPECT_EQ(side.front(), c);
        side.Near(*s, 150.0f, got);
        EXPECT_EQ(got, (BattleSide::List{c, a}));
        side.clear();
        other.clear();
    }
    BattleSide::SetSmallSideLimit(48);
}

}  // namespace
}  // namespace bt
