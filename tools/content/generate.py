#!/usr/bin/env python3
"""Writes the game's static tables into assets/GameDatas/.

    python3 tools/content/generate.py            rewrite every table (byte-identical on every run)
    python3 tools/content/generate.py --check    exit 1 when a committed table differs from the output
    python3 tools/content/generate.py --curve    print the difficulty curve (one line per chapter)

Tables are comma-separated text: rows joined by CR LF, no final line break, no header, no quoting.
Only the Python standard library is used; nothing here is random at run time (the few "varied"
choices come from fixed formulas), so the output depends on this file and heroes.json alone.

Every number that shapes the difficulty curve lives in CURVE below; retune there.
"""

import argparse
import json
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT_DIR = os.path.join(ROOT, "assets", "GameDatas")

# --------------------------------------------------------------------------------------------------
# Difficulty curve: every tuning knob in one place.
# --------------------------------------------------------------------------------------------------
CURVE = {
    # Expected player at campaign level n (x = (n - 1) / 999 runs 0 .. 1).
    "formation_max": 5,            # heroes the formation screen holds
    "formation_ramp_levels": 8,    # one more hero in the formation every this many levels, from 1
    "avg_stars_per_level": 2.6,    # stars a typical player takes per level (commander experience)
    "hero_quality_start": 1.0,     # average formation quality index at level 1 (1 = R)
    "hero_quality_gain": 3.0,      # ... plus this times x^0.9 (4 = SP at the end)
    "hero_star_end": 22,           # hero star at level 1000 (linear in x)
    "war_skill_factor": 0.9,       # average battle-value factor of one war-skill
    "equip_level_end": 76,         # equipment level at level 1000 (linear in x, from 1)
    "equip_quality_end": 5.0,      # equipment quality at level 1000 (times x^0.8)
    "equip_pieces_every": 6,       # one more worn piece every this many levels (the first from the tutorial)
    # Enemy power of a level = expected formation battle value x K.
    # K by campaign level from level 4 on, linear between the points (set by simulated sweeps of the
    # expected player: the battle value does not weigh every strength the way the battle does).
    "k_points": [
        (4, 1.12), (8, 1.2), (13, 1.15), (20, 1.0),    # one to three heroes; the first boss is one big unit
        (21, 1.18), (28, 1.12), (41, 1.208),            # four heroes until level 28, five from 29
        (61, 1.203), (101, 1.187), (141, 1.18), (201, 1.204), (301, 1.27),
        (401, 1.1), (441, 1.1), (461, 1.16),            # 3 enemies a group (ch. 20) and tier 5 (ch. 21) bite
        (501, 1.317), (601, 1.46), (701, 1.5), (741, 1.45),
        (801, 1.39), (881, 1.4),                        # until the formation's fourth war-skill slot
        (901, 1.47), (1000, 1.57),
    ],
    "k_tutorial": 1.2,             # K of levels 1 to 3 (the tutorial hero fights alone)
    "chapter_shape_low": 1.0,     # K factor of the first level of a chapter ...
    "chapter_shape_high": 1.0,    # ... rising linearly to this at level 19
    # K factor of every level of a chapter, by chapter (set by simulated sweeps: the damage the
    # expected player takes follows one smooth rising line through the campaign instead of jumping
    # where the crowd grows or a new enemy tier begins).
    "k_chapter_trim": [
        1.007, 0.885, 1.036, 1.094, 1.140, 1.118, 1.013, 1.012, 0.944, 1.100,
        1.098, 1.064, 0.996, 1.105, 1.037, 1.134, 1.084, 1.258, 1.238, 1.198,
        1.041, 1.144, 1.138, 1.281, 1.183, 1.322, 1.273, 1.218, 1.173, 1.155,
        1.190, 1.217, 1.200, 1.249, 1.201, 1.190, 1.020, 1.214, 1.257, 1.308,
        1.096, 1.168, 1.134, 1.134, 1.151, 1.228, 1.170, 1.191, 1.139, 1.219,
    ],
    # K factor of the chapter's boss level (level 20) by chapter, linear between the points. In chapter 1
    # the boss is most of a small level's power, all in one unit, facing a formation of three; the bosses
    # of chapters 40-44 cast SP war-skills at a formation that is still half SSR.
    # Chapter 17's boss takes more: the formation's value steps up inside that chapter, so with the usual
    # bump its boss hurt the heroes less than the chapter's first levels.
    "boss_bump": [(1, 1.0), (2, 1.12), (16, 1.12), (17, 1.2), (18, 1.12), (20, 1.12), (21, 1.2), (22, 1.12),
                  (38, 1.12), (40, 1.06), (44, 1.08), (45, 1.2), (46, 1.14)],
    # Enemy kinds: stats of tier t are the tier-0 stats times tier_growth^t.
    "one_more_wave_from_chapter": [3, 10, 26],        # 2 waves, 3 from chapter 3, ...
    "one_more_group_from_chapter": [2, 16],           # 2 groups per wave, 3 from chapter 2, ...
    "one_more_per_group_from_chapter": [5, 20],       # 1 enemy per group, 2 from chapter 5, ...
    "tier_growth": 1.55,
    "tier_first_chapters": [1, 2, 3, 6, 12, 21, 33],  # the chapter where each enemy tier begins
    # Dungeon guards follow the player: at commander level L a typical dungeon weighs this share of
    # the formation a player has when reaching L (exact at the two anchor levels, linear between).
    "dungeon_share": 0.8,
    "dungeon_anchor_levels": (3, 50),
    # Rewards.
    "gold_first_clear_base": 300, "gold_first_clear_per_level": 8,
    "gold_one_star_base": 150, "gold_one_star_per_level": 4,
}

QUALITY = ["N", "R", "SR", "SSR", "SP", "LG"]
QUALITY_CN = ["普通", "精良", "稀有", "史诗", "传说", "神话"]

# --------------------------------------------------------------------------------------------------
# Number helpers
# --------------------------------------------------------------------------------------------------


def f32(x):
    """x rounded to the nearest 32-bit float (the game reads fractions as floats)."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def trunc(x):
    return int(math.trunc(x))


def num(x):
    """Text of a number field: integers plain, fractions with at most 6 decimals, no exponent."""
    if isinstance(x, bool):
        return "1" if x else "0"
    if isinstance(x, int):
        return str(x)
    r = round(float(x), 6)
    if r == int(r):
        return str(int(r))
    return ("%.6f" % r).rstrip("0").rstrip(".")


def text(s):
    if any(c in s for c in ",\r\n"):
        raise ValueError("text field holds a separator: %r" % s)
    return s


def pct(v):
    """A fraction as a per-cent text (0.35 -> '35%', 0.015 -> '1.5%')."""
    p = abs(v) * 100
    if abs(p - round(p)) < 1e-6:
        return "%d%%" % int(round(p))
    return "%s%%" % num(round(p, 2))


# --------------------------------------------------------------------------------------------------
# Tables
# --------------------------------------------------------------------------------------------------


class Tables:
    def __init__(self):
        self.tables = {}

    def add(self, name, rows):
        out = []
        for row in rows:
            fields = []
            for f in row:
                fields.append(text(f) if isinstance(f, str) else num(f))
            out.append(",".join(fields))
        if not out:
            raise ValueError("table %s is empty" % name)
        self.tables[name] = "\r\n".join(out)


# --------------------------------------------------------------------------------------------------
# Items
# --------------------------------------------------------------------------------------------------

# Item types (the game's enItemType values).
IT_ITEM, IT_EQUIP, IT_GOLD, IT_EXP, IT_HERO_STAR, IT_WASH_SKILL, IT_LOCK_SKILL, IT_HERO, IT_FRAG = range(9)
IT_COPY, IT_TALENT, IT_GAIN_SKILL, IT_ENTRY_POS, IT_EQUIP_WASH, IT_LOCK_ENTRY = range(9, 15)
IT_EQUIP_STAR, IT_EQUIP_LEVEL, IT_HERO_DUNGEON, IT_ESSENCE = range(15, 19)

GOLD_ID = 63
TALENT_POINT_ID = 64
ESSENCE_ID = 65
MEDAL_ID = 66
COPY_SCROLL_ID = 67
SKILL_SEAL_ID = 68
HERO_STAR_STONE_ID = 69
WAR_SKILL_STONE_ID = 71
EXP_POTION_IDS = [72, 73, 74, 75]
SKILL_WASH_IDS = [76, 77, 78, 79]
ENTRY_ORE_IDS = [80, 81, 82]
EQUIP_STAR_IDS = [83, 84, 85, 86, 87, 88]    # one per equipment quality
EQUIP_LEVEL_IDS = [89, 90, 91, 92]
EQUIP_WASH_IDS = [93, 94, 95, 96, 97, 98]    # one per equipment quality
STABLE_ORE_IDS = [99, 100, 101, 102, 103, 104, 105]  # lock 1 .. 7 entries
HERO_SCROLL_ID = 110
TUTORIAL_HERO_ID = 125

# The one-time gift the game hands out (item id -> count); every id must be a sensible kind.
GIFT = {110: 1, 73: 5, 89: 10, 71: 2, 126: 20, 63: 100000}

SLOT_CN = ["武器", "头盔", "盔甲", "戒指", "吊坠", "护腕"]
EQUIP_NAMES = [
    ["霜铁长剑", "寒钢战剑", "冰晶之刃", "凛冬圣剑", "极光裁决", "霜原之誓"],
    ["霜铁头盔", "寒钢战盔", "冰晶头冠", "凛冬王冠", "极光之冕", "霜原圣盔"],
    ["霜铁胸甲", "寒钢战甲", "冰晶铠甲", "凛冬圣铠", "极光战衣", "霜原神铠"],
    ["霜铁指环", "寒钢戒指", "冰晶魔戒", "凛冬之戒", "极光星戒", "霜原誓戒"],
    ["霜铁护符", "寒钢吊坠", "冰晶项链", "凛冬之泪", "极光之心", "霜原圣徽"],
    ["霜铁护腕", "寒钢臂铠", "冰晶护手", "凛冬腕甲", "极光臂环", "霜原圣护"],
]
EQUIP_FLAVOUR = [
    "霜塔铁匠铺的制式装备。",
    "以寒钢锻造，骑士们的常备之选。",
    "镶嵌冰晶，蕴含微弱的寒霜之力。",
    "凛冬骑士团的荣誉之物。",
    "在极光之夜淬炼而成，光华流转。",
    "初代白骑士留下的传世神器。",
]
SLOT_FLAVOUR = ["主要提升攻击力", "提升生命与少量攻击力", "主要提升生命", "提升攻击力与少量生命",
                "均衡提升攻击力与生命", "提升生命与少量攻击力"]
# Entry positions of a new piece / most entry positions, and the entry qualities it draws, by quality.
EQUIP_TERMS = [(1, 2, 1, 2), (1, 3, 1, 3), (2, 4, 2, 4), (2, 5, 3, 5), (3, 6, 4, 6), (3, 8, 5, 7)]


def equipment_id(quality, slot):
    return 1 + quality * 6 + slot


def build_props():
    """Every prop row: (id, type, name, quality, description, value, isUpgrade)."""
    p = []
    p.append((GOLD_ID, IT_GOLD, "金币", 4, "霜原通用的货币。&可用于升级、升星、洗练与购买商品。", 1, False))
    p.append((TALENT_POINT_ID, IT_TALENT, "天赋点", 3, "凝聚霜原意志的结晶。&每10点可在圣所中提升一级天赋。", 1, False))
    p.append((ESSENCE_ID, IT_ESSENCE, "装备精华", 3, "分解装备所得的精华。&装备突破品质时需要消耗。", 1, False))
    p.append((MEDAL_ID, IT_ITEM, "白骑士勋章", 2, "白骑士团授予勇者的勋章。&是荣誉的象征，可珍藏留念。", 0, False))
    p.append((COPY_SCROLL_ID, IT_COPY, "副本通行卷轴", 2, "古老的通行文书，记载着通往各处副本的路线。&如今只是收藏家眼中的珍品。", 1, False))
    p.append((SKILL_SEAL_ID, IT_LOCK_SKILL, "战技封印石", 3, "封存着古老战技之力的符石。&传说大师能以它锁住心仪的战技，这门技艺如今已经失传。", 1, False))
    p.append((HERO_STAR_STONE_ID, IT_HERO_STAR, "星辉石", 3, "落入霜原的星辰碎片。&可替代任意战神碎片提升战神星级。", 1, False))
    p.append((WAR_SKILL_STONE_ID, IT_GAIN_SKILL, "战技石", 3, "刻有古老战技的符石。&为有空余战技位的战神随机领悟一个战技。", 1, False))
    potions = [("初级经验药水", 100), ("中级经验药水", 500), ("高级经验药水", 2000), ("特级经验药水", 8000)]
    for i, (name, exp) in enumerate(potions):
        p.append((EXP_POTION_IDS[i], IT_EXP, name, i, "以霜原雪莲熬制的药水。&使用后战神获得%d点经验。" % exp,
                  exp, i < len(potions) - 1))
    washes = [("洗练符文", 0.25), ("精良洗练符文", 0.45), ("稀有洗练符文", 0.7), ("完美洗练符文", 1.0)]
    for i, (name, chance) in enumerate(washes):
        p.append((SKILL_WASH_IDS[i], IT_WASH_SKILL, name, i,
                  "重新领悟战神某个战技位的战技。&成功率%s，失败时保留原战技。" % pct(chance), chance, i < len(washes) - 1))
    ores = [("打孔矿石", 0.3, 1), ("精炼打孔矿石", 0.6, 2), ("完美打孔矿石", 1.0, 3)]
    for i, (name, chance, q) in enumerate(ores):
        p.append((ENTRY_ORE_IDS[i], IT_ENTRY_POS, name, q,
                  "为装备开启一个新的词条位。&成功率%s。" % pct(chance), chance, i < len(ores) - 1))
    for q in range(6):
        p.append((EQUIP_STAR_IDS[q], IT_EQUIP_STAR, "%s升星石" % QUALITY_CN[q], q,
                  "提升%s品质装备的星级。&两枚可合成一枚更高品质的升星石。" % QUALITY_CN[q] if q < 5 else
                  "提升%s品质装备的星级。" % QUALITY_CN[q], 1, q < 5))
    levels = [("强化石", 0.4), ("精良强化石", 0.6), ("稀有强化石", 0.8), ("完美强化石", 1.0)]
    for i, (name, chance) in enumerate(levels):
        p.append((EQUIP_LEVEL_IDS[i], IT_EQUIP_LEVEL, name, i,
                  "提升装备等级一级。&成功率%s，失败时消耗材料。" % pct(chance), chance, i < len(levels) - 1))
    for q in range(6):
        p.append((EQUIP_WASH_IDS[q], IT_EQUIP_WASH, "%s洗练石" % QUALITY_CN[q], q,
                  "重置%s品质装备未锁定的词条。" % QUALITY_CN[q] + ("&两枚可合成一枚更高品质的洗练石。" if q < 5 else ""),
                  1, q < 5))
    for i, oid in enumerate(STABLE_ORE_IDS):
        locks = i + 1
        # Six grades compose one into the next; the seventh (a reward only) stands alone.
        p.append((oid, IT_LOCK_ENTRY, "%s阶稳定矿石" % "一二三四五六七"[i], min(5, i),
                  "洗练装备时锁定词条不被重置。&最多可锁定%d个词条。" % locks, locks, i < 5))
    p.append((HERO_SCROLL_ID, IT_HERO_DUNGEON, "战神副本卷轴", 3,
              "指定下一次战神副本挑战的战神。&挑战成功有机会获得该战神的碎片。", 1, False))
    return p


def load_heroes():
    with open(os.path.join(HERE, "heroes.json"), encoding="utf-8") as f:
        heroes = json.load(f)["heroes"]
    return heroes


# Fragments needed to compose a hero, by quality.
HERO_COMPOSE = [30, 50, 80, 120, 180, 250]
# Share of the summon pool by hero quality (the rest goes to the prop entries of SUMMON_PROPS).
SUMMON_QUALITY_SHARE = [0.36, 0.27, 0.16, 0.07, 0.025, 0.008]
SUMMON_PROPS = [(HERO_STAR_STONE_ID, 5, 0.06), (EXP_POTION_IDS[1], 2, 0.037)]

QUALITY_STAT = [1.0, 1.25, 1.55, 1.9, 2.3, 2.8]
ROLE_STAT = {  # attack, blood, critical chance
    "Defense": (0.65, 1.7, 0.05),
    "Output": (1.35, 0.85, 0.15),
    "Cure": (0.75, 1.0, 0.05),
    "OutputDefense": (1.0, 1.3, 0.1),
}
FEATURE_VALUE = {"Defense": 0, "Output": 1, "Cure": 2, "OutputDefense": 3}
HERO_BASE_ATTACK, HERO_BASE_BLOOD = 40, 480
HERO_ATTACK_GROW, HERO_BLOOD_GROW = 4.0, 48.0


def hero_stats(h, index):
    q = h["quality"]
    ra, rb, rc = ROLE_STAT[h["feature"]]
    ranged = h["type"] == "long"
    ta, tb = (1.1, 0.8) if ranged else (1.0, 1.0)
    vary = 1 + 0.04 * (((index * 7) % 9) - 4) / 4
    m = QUALITY_STAT[q]
    attack = int(round(HERO_BASE_ATTACK * m * ra * ta * vary))
    blood = int(round(HERO_BASE_BLOOD * m * rb * tb * (2 - vary)))
    attack_grow = round(HERO_ATTACK_GROW * m * ra * ta * vary, 2)
    blood_grow = round(HERO_BLOOD_GROW * m * rb * tb * (2 - vary), 2)
    crit = round(rc + 0.01 * q, 3)
    crit_damage = round(1.2 + 0.05 * q + (0.2 if h["feature"] == "Output" else 0), 3)
    attack_speed = 1.0  # seconds between attacks
    if ranged:
        move = 140 + 4 * q
        distance = {"Cure": 360, "Output": 420, "OutputDefense": 380, "Defense": 340}[h["feature"]]
    else:
        move = 160 + 5 * q
        distance = 45 if h["feature"] == "Defense" else 55
    return dict(attack=attack, blood=blood, attackGrow=attack_grow, bloodGrow=blood_grow, crit=crit,
                critDamage=crit_damage, attackSpeed=attack_speed, moveSpeed=move, distance=distance,
                type=1 if ranged else 0, feature=FEATURE_VALUE[h["feature"]])


# --------------------------------------------------------------------------------------------------
# Skills
# --------------------------------------------------------------------------------------------------
# Result types, target types, range types, value types and buff types as the game numbers them.
R_DAMAGE, R_CURE, R_BUFF = 0, 1, 2
T_MIN_BLOOD, T_MAX_BLOOD, T_NEAREST, T_FARTHEST, T_MAX_ATTACK, T_MIN_ATTACK, T_SELF = range(7)
T_MOST_LOST_VALUE, T_MOST_LOST_RATE = 7, 8
RG_CIRCLE_MATE, RG_CIRCLE_ENEMY, RG_ROW_MATE, RG_ROW_ENEMY, RG_COLUMN_MATE, RG_COLUMN_ENEMY = range(6)
V_NULL, V_SELF_ATTACK, V_SELF_MAX, V_SELF_LOST, V_TARGET_ATTACK, V_TARGET_MAX, V_TARGET_LOST = range(7)
V_LIVE_LOST, V_ALL_LOST, V_LIVE_ATTACK, V_ALL_ATTACK, V_LIVE_MAX, V_ALL_MAX = range(7, 13)
B_NULL, B_ATTACK, B_MAX_BLOOD, B_CRIT_PROB, B_CRIT_DAMAGE, B_ATTACK_SPEED, B_MOVE_SPEED = range(7)
B_DISTANCE, B_MUL_TARGET, B_STUN, B_DECREASE, B_REVIVE, B_INVINCIBLE, B_RESTORE = range(7, 14)
B_DAMAGE, B_CURE = 14, 15

TARGET_CN = ["生命最低的敌人", "生命最高的敌人", "最近的敌人", "最远的敌人", "攻击最高的敌人",
             "攻击最低的敌人", "自身", "损失生命最多的队友", "生命比例最低的队友"]
VALUE_CN = ["", "自身攻击力", "自身最大生命", "自身已损失生命", "目标攻击力", "目标最大生命",
            "目标已损失生命", "存活队友已损失生命之和", "全体队友已损失生命之和", "存活队友攻击力之和",
            "全体队友攻击力之和", "存活队友最大生命之和", "全体队友最大生命之和"]


def skill_row(sid, feature, quality, name, desc, cd, stype, result, target, rng, rv, vtype, k, space, buff, dur):
    return [sid, feature, quality, name, desc, cd, stype, result, target, rng, rv, vtype, k, space, buff, dur]


def describe(result, target, rng, rv, vtype, k, space, buff, dur, cd):
    tgt = TARGET_CN[target]
    mates = rng in (RG_CIRCLE_MATE, RG_ROW_MATE, RG_COLUMN_MATE)
    side = "队友" if mates else "敌人"
    if rv == 1 and rng in (RG_CIRCLE_MATE, RG_CIRCLE_ENEMY):
        area = tgt
    elif rng in (RG_CIRCLE_MATE, RG_CIRCLE_ENEMY):
        area = "%s周围%d范围内的所有%s" % (tgt, int(rv), side)
    elif rng in (RG_ROW_MATE, RG_ROW_ENEMY):
        area = "%s所在横排的所有%s" % (tgt, side)
    else:
        area = "%s所在纵列的所有%s" % (tgt, side)
    amount = "%s%s" % (VALUE_CN[vtype], pct(k)) if vtype != V_NULL else "%d点" % int(k)
    if result == R_DAMAGE:
        s = "对%s造成%s的伤害" % (area, amount)
        if dur >= 0:
            s = "每%ss对%s造成%s的伤害，持续%ss" % (num(space), area, amount, num(dur))
    elif result == R_CURE:
        s = "为%s恢复%s的生命" % (area, amount)
        if dur >= 0:
            s = "每%ss为%s恢复%s的生命，持续%ss" % (num(space), area, amount, num(dur))
    else:
        effect = {
            B_ATTACK: ("攻击力提升%s" if k > 0 else "攻击力降低%s") % pct(k),
            B_MAX_BLOOD: "最大生命提升%s" % pct(k),
            B_CRIT_PROB: "暴击率提升%s" % pct(k),
            B_CRIT_DAMAGE: "暴击伤害提升%s" % pct(k),
            B_ATTACK_SPEED: ("攻击间隔缩短%s" if k > 0 else "攻击间隔延长%s") % pct(k),
            B_MOVE_SPEED: ("移动速度提升%s" if k > 0 else "移动速度降低%s") % pct(k),
            B_DISTANCE: "攻击距离提升%s" % pct(k),
            B_MUL_TARGET: "普通攻击同时命中%d个目标" % int(k),
            B_STUN: "被冰霜冻结而行动迟缓",
            B_DECREASE: "受到的伤害降低%s" % pct(k),
            B_REVIVE: "受到致命伤害时满血复生",
            B_INVINCIBLE: "免疫致命伤害",
            B_RESTORE: "普通攻击吸取伤害%s的生命" % pct(k),
            B_DAMAGE: "不断受到冰霜侵蚀（每次%s%s）" % (VALUE_CN[vtype], "%.1f%%" % (k * 100)),
            B_CURE: "不断恢复生命（每次%s%s）" % (VALUE_CN[vtype], "%.2f%%" % (k * 100)),
        }[buff]
        s = "使%s%s，持续%ss" % (area, effect, num(dur))
    return s + "。冷却%ss" % num(cd)


def feature_of(result, buff):
    """Icon number of a skill ("BuffImages/" + feature); bosses may draw war-skills by it."""
    if result == R_DAMAGE:
        return B_DAMAGE
    if result == R_CURE:
        return B_CURE
    return buff


# War-skill shapes: name, result, target, range, range value, value type, value, space, buff, duration, cd.
WAR_SKILLS = [
    ("冰锥术", R_DAMAGE, T_NEAREST, RG_CIRCLE_ENEMY, 1, V_SELF_ATTACK, 1.6, -1, B_NULL, -1, 8),
    ("暴风雪", R_DAMAGE, T_MAX_BLOOD, RG_ROW_ENEMY, 220, V_SELF_ATTACK, 0.5, 1, B_NULL, 3, 16),
    ("霜爆", R_DAMAGE, T_MIN_BLOOD, RG_CIRCLE_ENEMY, 220, V_LIVE_ATTACK, 0.2, -1, B_NULL, -1, 18),
    ("穿云箭", R_DAMAGE, T_FARTHEST, RG_COLUMN_ENEMY, 160, V_SELF_ATTACK, 1.2, -1, B_NULL, -1, 12),
    ("碎颅击", R_DAMAGE, T_MAX_ATTACK, RG_CIRCLE_ENEMY, 1, V_TARGET_MAX, 0.06, -1, B_NULL, -1, 14),
    ("斩杀", R_DAMAGE, T_MIN_BLOOD, RG_CIRCLE_ENEMY, 1, V_TARGET_LOST, 0.5, -1, B_NULL, -1, 12),
    ("盾击", R_DAMAGE, T_NEAREST, RG_CIRCLE_ENEMY, 150, V_SELF_MAX, 0.08, -1, B_NULL, -1, 12),
    ("血怒", R_DAMAGE, T_NEAREST, RG_CIRCLE_ENEMY, 1, V_SELF_LOST, 1.0, -1, B_NULL, -1, 10),
    ("以牙还牙", R_DAMAGE, T_MAX_ATTACK, RG_CIRCLE_ENEMY, 1, V_TARGET_ATTACK, 3.0, -1, B_NULL, -1, 12),
    ("战阵冲锋", R_DAMAGE, T_MIN_ATTACK, RG_ROW_ENEMY, 200, V_ALL_ATTACK, 0.15, -1, B_NULL, -1, 20),
    ("治愈之光", R_CURE, T_MOST_LOST_RATE, RG_CIRCLE_MATE, 1, V_TARGET_MAX, 0.18, -1, B_NULL, -1, 10),
    ("圣泉", R_CURE, T_MOST_LOST_VALUE, RG_CIRCLE_MATE, 300, V_SELF_ATTACK, 1.0, -1, B_NULL, -1, 14),
    ("复苏祷言", R_CURE, T_MOST_LOST_RATE, RG_ROW_MATE, 300, V_TARGET_LOST, 0.3, -1, B_NULL, -1, 16),
    ("战意激昂", R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 0.2, -1, B_ATTACK, 6, 15),
    ("寒霜迟缓", R_BUFF, T_NEAREST, RG_COLUMN_ENEMY, 300, V_NULL, -0.35, -1, B_MOVE_SPEED, 4, 12),
    ("冰甲术", R_BUFF, T_MOST_LOST_VALUE, RG_CIRCLE_MATE, 250, V_NULL, 0.15, -1, B_DECREASE, 5, 15),
    ("冰封", R_BUFF, T_MAX_ATTACK, RG_CIRCLE_ENEMY, 1, V_NULL, 1, -1, B_STUN, 2, 16),
    ("鹰眼", R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 0.3, -1, B_CRIT_PROB, 6, 14),
    ("致命一击", R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 0.3, -1, B_CRIT_DAMAGE, 6, 15),
    ("连弩", R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 2, -1, B_MUL_TARGET, 5, 18),
    ("霜噬", R_BUFF, T_MAX_BLOOD, RG_CIRCLE_ENEMY, 200, V_SELF_ATTACK, 0.01, -1, B_DAMAGE, 4, 16),
    ("生命祝福", R_BUFF, T_MOST_LOST_RATE, RG_COLUMN_MATE, 400, V_NULL, 0.2, -1, B_MAX_BLOOD, 8, 18),
    ("寒潮", R_BUFF, T_MAX_ATTACK, RG_CIRCLE_ENEMY, 250, V_NULL, -0.5, -1, B_ATTACK_SPEED, 5, 16),
    ("远视", R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 0.3, -1, B_DISTANCE, 6, 15),
    ("嗜血", R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 0.15, -1, B_RESTORE, 6, 15),
    ("再生之泉", R_BUFF, T_MOST_LOST_RATE, RG_CIRCLE_MATE, 300, V_TARGET_MAX, 0.002, -1, B_CURE, 4, 18),
    ("虚弱诅咒", R_BUFF, T_MAX_ATTACK, RG_ROW_ENEMY, 250, V_NULL, -0.2, -1, B_ATTACK, 5, 14),
    ("不屈", R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 1, -1, B_INVINCIBLE, 2, 25),
    ("涅槃", R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 1, -1, B_REVIVE, 3, 30),
    ("群星护佑", R_CURE, T_SELF, RG_CIRCLE_MATE, 400, V_LIVE_MAX, 0.02, -1, B_NULL, -1, 20),
    ("战歌", R_CURE, T_MOST_LOST_VALUE, RG_CIRCLE_MATE, 1, V_ALL_LOST, 0.25, -1, B_NULL, -1, 14),
    ("冰川崩塌", R_DAMAGE, T_MAX_BLOOD, RG_CIRCLE_ENEMY, 200, V_ALL_MAX, 0.01, -1, B_NULL, -1, 20),
]
WAR_SKILLS_PER_QUALITY = 9
SKILL_QUALITY_SCALE = [1.0, 1.15, 1.3, 1.5, 1.75, 2.0]
GOD_SKILL_QUALITY_SCALE = [1.0, 1.2, 1.45, 1.75, 2.1, 2.5]


def scaled_value(buff, k, scale, quality):
    """A skill value at a quality: amounts scale, fixed counts and flags stay sensible."""
    if buff in (B_STUN, B_REVIVE, B_INVINCIBLE):
        return 1
    if buff == B_MUL_TARGET:
        return int(k) + (1 if quality >= 3 else 0)
    v = k * scale
    if buff == B_DECREASE:
        v = min(v, 0.6)
    if buff in (B_MOVE_SPEED, B_ATTACK_SPEED) and v < 0:
        v = max(v, -0.8 if buff == B_MOVE_SPEED else -1.5)
    if buff == B_ATTACK and v < 0:
        v = max(v, -0.5)
    digits = 4 if abs(v) < 0.05 else 2
    return round(v, digits)


def scaled_duration(buff, dur, quality):
    if dur < 0:
        return -1
    if buff in (B_STUN, B_INVINCIBLE, B_REVIVE):
        return round(dur + 0.5 * (quality // 2), 1)
    return dur + (1 if quality >= 3 else 0)


def war_skill_id(quality, i):
    return 2000 + quality * 100 + i + 1


def build_war_skills():
    rows = []
    used = {}
    for q in range(6):
        for i in range(WAR_SKILLS_PER_QUALITY):
            shape = WAR_SKILLS[(q * WAR_SKILLS_PER_QUALITY + i) % len(WAR_SKILLS)]
            name, result, target, rng, rv, vtype, k, space, buff, dur, cd = shape
            seen = used.get(name, 0)
            used[name] = seen + 1
            full_name = name if seen == 0 else "高阶" + name
            value = scaled_value(buff, k, SKILL_QUALITY_SCALE[q], q)
            duration = scaled_duration(buff, dur, q)
            desc = describe(result, target, rng, rv, vtype, value, space, buff, duration, cd)
            rows.append(skill_row(war_skill_id(q, i), feature_of(result, buff), q, full_name, desc, cd, 1,
                                  result, target, rng, rv, vtype, value, space, buff, duration))
    return rows


# God-skill shapes by template name: result, target, range, range value, value type, value, space, buff,
# duration, cd.
GOD_SKILL_TEMPLATES = {
    "strike": (R_DAMAGE, T_MAX_ATTACK, RG_CIRCLE_ENEMY, 1, V_SELF_ATTACK, 3.0, -1, B_NULL, -1, 12),
    "nova": (R_DAMAGE, T_NEAREST, RG_CIRCLE_ENEMY, 250, V_SELF_ATTACK, 1.4, -1, B_NULL, -1, 14),
    "volley": (R_DAMAGE, T_MAX_BLOOD, RG_ROW_ENEMY, 200, V_SELF_ATTACK, 0.7, 1, B_NULL, 3, 16),
    "pierce": (R_DAMAGE, T_FARTHEST, RG_COLUMN_ENEMY, 180, V_SELF_ATTACK, 1.8, -1, B_NULL, -1, 13),
    "execute": (R_DAMAGE, T_MIN_BLOOD, RG_CIRCLE_ENEMY, 1, V_SELF_ATTACK, 3.5, -1, B_NULL, -1, 12),
    "shieldbash": (R_DAMAGE, T_NEAREST, RG_CIRCLE_ENEMY, 180, V_SELF_MAX, 0.12, -1, B_NULL, -1, 12),
    "berserk": (R_DAMAGE, T_NEAREST, RG_CIRCLE_ENEMY, 1, V_SELF_LOST, 1.2, -1, B_NULL, -1, 10),
    "legion": (R_DAMAGE, T_MAX_BLOOD, RG_CIRCLE_ENEMY, 300, V_LIVE_ATTACK, 0.35, -1, B_NULL, -1, 18),
    "heal": (R_CURE, T_MOST_LOST_RATE, RG_CIRCLE_MATE, 1, V_SELF_ATTACK, 2.5, -1, B_NULL, -1, 10),
    "massheal": (R_CURE, T_SELF, RG_CIRCLE_MATE, 600, V_TARGET_MAX, 0.15, -1, B_NULL, -1, 15),
    "mercy": (R_CURE, T_MOST_LOST_VALUE, RG_CIRCLE_MATE, 300, V_LIVE_LOST, 0.2, -1, B_NULL, -1, 14),
    "guard": (R_BUFF, T_SELF, RG_CIRCLE_MATE, 300, V_NULL, 0.2, -1, B_DECREASE, 6, 16),
    "invincible": (R_BUFF, T_SELF, RG_CIRCLE_MATE, 350, V_NULL, 1, -1, B_INVINCIBLE, 2, 28),
    "revive": (R_BUFF, T_MOST_LOST_RATE, RG_CIRCLE_MATE, 1, V_NULL, 1, -1, B_REVIVE, 4, 30),
    "warcry": (R_BUFF, T_SELF, RG_CIRCLE_MATE, 500, V_NULL, 0.3, -1, B_ATTACK, 8, 20),
    "frost": (R_BUFF, T_NEAREST, RG_CIRCLE_ENEMY, 300, V_NULL, -0.3, -1, B_MOVE_SPEED, 5, 15),
    "lifesteal": (R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 0.2, -1, B_RESTORE, 8, 16),
    "multishot": (R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 2, -1, B_MUL_TARGET, 6, 16),
    "freeze": (R_BUFF, T_NEAREST, RG_CIRCLE_ENEMY, 250, V_NULL, 1, -1, B_STUN, 2, 18),
    "hot": (R_BUFF, T_SELF, RG_CIRCLE_MATE, 500, V_TARGET_MAX, 0.0015, -1, B_CURE, 5, 18),
    "critstorm": (R_BUFF, T_SELF, RG_CIRCLE_MATE, 1, V_NULL, 1.0, -1, B_CRIT_PROB, 6, 15),
    "fortress": (R_BUFF, T_SELF, RG_CIRCLE_MATE, 400, V_NULL, 0.25, -1, B_MAX_BLOOD, 10, 20),
}


def god_skill_id(index):
    return 1001 + index


def build_god_skills(heroes):
    rows = []
    for i, h in enumerate(heroes):
        result, target, rng, rv, vtype, k, space, buff, dur, cd = GOD_SKILL_TEMPLATES[h["template"]]
        q = h["quality"]
        value = scaled_value(buff, k, GOD_SKILL_QUALITY_SCALE[q], q)
        duration = scaled_duration(buff, dur, q)
        desc = describe(result, target, rng, rv, vtype, value, space, buff, duration, cd)
        rows.append(skill_row(god_skill_id(i), feature_of(result, buff), q, h["skill"], desc, cd, 0,
                              result, target, rng, rv, vtype, value, space, buff, duration))
    return rows


def effect_id(row):
    """Art of a skill's effect: god-skills have their own, war-skills share one per look."""
    sid, stype, result, rng, buff = row[0], row[6], row[7], row[9], row[14]
    if stype == 0:
        return 100 + (sid - 1000)
    if result == R_DAMAGE:
        return {RG_CIRCLE_ENEMY: 1 if row[10] == 1 else 2, RG_ROW_ENEMY: 3, RG_COLUMN_ENEMY: 4}.get(rng, 1)
    if result == R_CURE:
        return 5
    return 6 + buff  # 7 .. 21, one per buff type


# --------------------------------------------------------------------------------------------------
# Enemies
# --------------------------------------------------------------------------------------------------
# Ordinary kinds by tier (melee light, melee heavy, archer, caster) and bosses by tier (melee, ranged).
ORDINARY_IDS = [[1, 2, 3, 5], [6, 7, 9, 10], [11, 13, 14, 15], [17, 18, 19, 21], [22, 23, 25, 26],
                [27, 28, 29, 30], [31, 32, 33, 34]]
BOSS_IDS = [[4, 8], [12, 16], [20, 24], [101, 102], [103, 104], [105, 106], [107, 108]]
DUNGEON_ORDINARY_IDS = [35, 36, 37, 38]
DUNGEON_BOSS_IDS = [109, 110, 111, 112, 113, 114]
ENEMY_NAMES = {
    1: "雪原狼", 2: "冰原哥布林", 3: "哥布林投矛手", 5: "寒鸦",
    6: "冰晶史莱姆", 7: "雪怪幼崽", 9: "骷髅弓手", 10: "寒冰小鬼",
    11: "冰甲野猪", 13: "雪原强盗", 14: "强盗弩手", 15: "冰晶术士",
    17: "霜骨战士", 18: "冰魔犬", 19: "亡灵法师", 21: "寒霜女妖",
    22: "冰巨魔", 23: "霜岩傀儡", 25: "冰霜射手", 26: "暴雪祭司",
    27: "深渊冰魔", 28: "冰川守卫", 29: "幽冥弓手", 30: "寒狱巫师",
    31: "永冬战魂", 32: "冰龙卫士", 33: "极夜猎手", 34: "寒星术士",
    35: "副本守卫", 36: "副本重卫", 37: "副本弓卫", 38: "副本术卫",
    4: "雪原狼王", 8: "哥布林酋长", 12: "冰晶巨像", 16: "雪怪之母",
    20: "强盗头领", 24: "冰晶大法师", 101: "骸骨将军", 102: "亡灵巫妖",
    103: "冰巨魔酋长", 104: "暴雪先知", 105: "深渊冰魔王", 106: "寒狱女王",
    107: "永冬之龙", 108: "极夜魔君",
    109: "霜狱守门人", 110: "冰封战神像", 111: "堕落白骑士", 112: "寒渊术王", 113: "雪原霸主",
    114: "冰晶女皇",
}
# Shape of each ordinary position: attack, blood, attacks per second, move speed, distance, type.
# The four ordinary shapes weigh the same in a level's power (speed x attack x blood equal), so the
# enemy level of a level does not jump when the mix of kinds changes.
ORDINARY_SHAPE = [(1.0, 1.0, 1.0, 110, 40, 0), (1.29, 1.55, 0.5, 70, 50, 0), (1.13, 0.88, 1.0, 80, 300, 1),
                  (2.31, 0.87, 0.5, 75, 340, 1)]
BOSS_SHAPE = [(3.5, 14.0, 0.5, 55, 70, 0), (4.0, 10.0, 0.5, 50, 360, 1)]
ENEMY_BASE_ATTACK, ENEMY_BASE_BLOOD = 8.0, 100.0
ENEMY_ATTACK_GROW, ENEMY_BLOOD_GROW = 1.2, 15.0


class Enemy:
    def __init__(self, eid, boss, name, utype, atk, hp, atk_grow, hp_grow, crit, crit_damage, speed, move, dist):
        self.id, self.boss, self.name, self.type = eid, boss, name, utype
        self.atk, self.hp, self.atk_grow, self.hp_grow = atk, hp, atk_grow, hp_grow
        self.crit, self.crit_damage, self.speed, self.move, self.dist = crit, crit_damage, speed, move, dist

    def row(self):
        return [self.id, 1 if self.boss else 0, self.name, self.type, self.atk, self.hp, self.atk_grow,
                self.hp_grow, self.crit, self.crit_damage, self.speed, self.move, self.dist]


def make_enemy(eid, boss, shape, mult, tier, base=(ENEMY_BASE_ATTACK, ENEMY_BASE_BLOOD),
               grow=(ENEMY_ATTACK_GROW, ENEMY_BLOOD_GROW)):
    a, b, speed, move, dist, utype = shape
    crit = round((0.1 if boss else 0.05) + 0.01 * tier, 3)
    crit_damage = round((1.5 if boss else 1.0) + 0.05 * tier, 3)
    return Enemy(eid, boss, ENEMY_NAMES[eid], utype, int(round(base[0] * mult * a)), int(round(base[1] * mult * b)),
                 round(grow[0] * mult * a, 2), round(grow[1] * mult * b, 2), crit, crit_damage, speed, move, dist)


def campaign_enemies():
    enemies = {}
    for t in range(7):
        mult = CURVE["tier_growth"] ** t
        for pos, eid in enumerate(ORDINARY_IDS[t]):
            enemies[eid] = make_enemy(eid, False, ORDINARY_SHAPE[pos], mult, t)
        for pos, eid in enumerate(BOSS_IDS[t]):
            enemies[eid] = make_enemy(eid, True, BOSS_SHAPE[pos], mult, t)
    return enemies


def enemy_power(e, level):
    """The enemy power of one enemy at a level, computed as the game computes a level's power."""
    attack = trunc(f32(e.atk + f32(f32(e.atk_grow) * (level - 1))))
    blood = trunc(f32(e.hp + f32(f32(e.hp_grow) * (level - 1))))
    p = f32(f32(f32(e.speed) + (0.25 if e.boss else 0.0)) * f32(float(attack * blood)))
    p = f32(p * f32(f32(f32(e.crit) * f32(f32(e.crit_damage) - 1)) + 1))
    p = f32(p * f32(f32(e.move) / 10000 + 1))
    p = f32(p * f32(f32(e.dist) / 100000 + 1))
    return trunc(f32(math.sqrt(p)))


# --------------------------------------------------------------------------------------------------
# The expected player
# --------------------------------------------------------------------------------------------------
PLAYER_LEVEL_ROWS = 100
PLAYER_LEVEL_CAP_EXP = 99999999  # the last row: the commander stays at the top level


def player_level_exp(level):
    return 10 + 5 * level


def commander_level_at(n):
    """Commander level after clearing n campaign levels at the expected star rate."""
    exp = CURVE["avg_stars_per_level"] * 10 * n
    level = 1
    while level < PLAYER_LEVEL_ROWS and exp >= player_level_exp(level):
        exp -= player_level_exp(level)
        level += 1
    return min(level, n + 1)


EQUIP_BONUS = [  # slot: attack range, blood range (the base bonus rolled for a new piece)
    (0.10, 0.20, 0.00, 0.00),
    (0.02, 0.05, 0.08, 0.15),
    (0.00, 0.00, 0.12, 0.24),
    (0.06, 0.12, 0.02, 0.05),
    (0.04, 0.08, 0.04, 0.08),
    (0.03, 0.06, 0.06, 0.12),
]


def lerp_table(table, index):
    index = max(0.0, min(len(table) - 1.0, index))
    lo = int(math.floor(index))
    hi = min(lo + 1, len(table) - 1)
    return table[lo] + (table[hi] - table[lo]) * (index - lo)


def expected_player(n):
    """Formation size, commander level and battle value a typical player has at campaign level n."""
    x = (n - 1) / 999.0
    # One more hero every formation_ramp_levels levels, counted to the nearest (as the sweep's player).
    ramp = CURVE["formation_ramp_levels"]
    form = min(CURVE["formation_max"], 1 + (n - 1 + ramp // 2) // ramp)
    level = commander_level_at(n - 1)
    qidx = CURVE["hero_quality_start"] + CURVE["hero_quality_gain"] * x ** 0.9
    m = lerp_table(QUALITY_STAT, qidx)
    star = CURVE["hero_star_end"] * x
    z = star / 5 * CURVE["war_skill_factor"]  # heroes of a formation open their slots at different times
    pieces = min(6, 1 + (n - 1) // CURVE["equip_pieces_every"])
    elevel = 1 + (CURVE["equip_level_end"] - 1) * x
    eq = CURVE["equip_quality_end"] * x ** 0.8
    arate = brate = 0.0
    for slot in range(pieces):
        a0, a1, b0, b1 = EQUIP_BONUS[slot]
        level_part = (elevel - 1) * 0.008 * 1.1 ** eq
        arate += (a0 + a1) / 2 * 1.25 ** eq + level_part
        brate += (b0 + b1) / 2 * 1.25 ** eq + level_part
    values = []
    for feature, (ra, rb, rc) in ROLE_STAT.items():
        for ranged in (False, True):
            ta, tb = (1.1, 0.8) if ranged else (1.0, 1.0)
            base_a = HERO_BASE_ATTACK * m * ra * ta
            base_b = HERO_BASE_BLOOD * m * rb * tb
            grow_a = HERO_ATTACK_GROW * m * ra * ta
            grow_b = HERO_BLOOD_GROW * m * rb * tb
            attack = trunc((grow_a * (level - 1) * (1 + star * 0.01) + base_a) * (1 + arate))
            blood = trunc((grow_b * (level - 1) * (1 + star * 0.02) + base_b) * (1 + brate))
            crit = (rc + 0.01 * qidx) * (1 + star * 0.01)
            crit_damage = (1.2 + 0.05 * qidx + (0.2 if feature == "Output" else 0)) * (1 + star * 0.02)
            move = (140 if ranged else 160) * (1 + star * 0.02)
            dist = (400 if ranged else 50) * (1 + star * 0.02)
            p = (z + 1.0 * (1 + star * 0.02)) * attack * blood
            p *= crit * (crit_damage - 1) + 1
            p *= move / 10000 + 1
            p *= dist / 100000 + 1
            values.append(math.sqrt(p))
    hero_value = sum(values) / len(values)
    return form, level, hero_value * form


def lerp_points(points, n):
    """The value at n of the polyline through points (n, value), flat beyond its ends."""
    if n <= points[0][0]:
        return points[0][1]
    for (a, va), (b, vb) in zip(points, points[1:]):
        if n <= b:
            return va + (vb - va) * (n - a) / (b - a)
    return points[-1][1]


def level_k(n):
    pos = (n - 1) % 20 + 1
    if n <= 3:
        base = CURVE["k_tutorial"]
    else:
        base = lerp_points(CURVE["k_points"], n)
    if pos == 20:
        shape = lerp_points(CURVE["boss_bump"], (n - 1) // 20 + 1)
    else:
        lo, hi = CURVE["chapter_shape_low"], CURVE["chapter_shape_high"]
        shape = lo + (hi - lo) * (pos - 1) / 18
    return base * shape * CURVE["k_chapter_trim"][(n - 1) // 20]


# --------------------------------------------------------------------------------------------------
# Campaign
# --------------------------------------------------------------------------------------------------
REGIONS = [
    "霜原边境", "冰湖渡口", "寒风哨站", "雪松林地", "白骑士营地", "冻土荒原", "冰晶洞窟", "暴雪山口",
    "霜狼谷", "寒鸦古堡", "冰封矿山", "雪怪巢穴", "极光平原", "冰川裂谷", "寒铁要塞", "霜语神殿",
    "骸骨战场", "亡灵墓园", "冰魔峡谷", "雪原强盗寨", "冰巨魔领地", "霜岩高地", "暴雪祭坛", "永冻冰海",
    "寒狱之门", "深渊冰窟", "幽冥雪原", "冰川王座", "极夜森林", "寒星峰", "冰龙巢穴", "永冬神庙",
    "霜火战场", "银月湖畔", "冰晶王城", "凛冬长城", "雪域圣山", "霜原废都", "冰封古道", "极地冰原",
    "寒渊裂隙", "冻魂荒野", "雪暴之眼", "冰霜王庭", "永夜冰川", "霜塔外城", "霜塔内城", "白骑士圣殿",
    "霜原之心", "永冬终焉",
]
LANDMARKS = ["雪丘", "冰桥", "松林", "古井", "废墟", "裂谷", "哨塔", "冰湖", "石阵", "山道",
             "营火", "断墙", "冰柱", "雪原", "古道", "祭坛", "暗林", "寒潭", "关隘"]
STAR_ORDERS = [(0.2, 0.6, 1.0), (0.3, 0.6, 1.0), (0.4, 0.7, 1.0)]
WAVE_GAP = 14       # seconds between the starts of two waves
WAVE_SPACE = 3      # seconds between two groups of one wave


def level_waves(n, enemies):
    """The ordinary waves of level n: (enemy, delay, space, per group, groups)."""
    chapter = (n - 1) // 20 + 1
    pos = (n - 1) % 20 + 1
    tier = max(t for t, c in enumerate(CURVE["tier_first_chapters"]) if chapter >= c)
    # The crowd grows at chapter starts only, so no level has fewer enemies than the one before.
    count = 2 + sum(chapter >= c for c in CURVE["one_more_wave_from_chapter"])
    per_group = 1 + sum(chapter >= c for c in CURVE["one_more_per_group_from_chapter"])
    groups = 2 + sum(chapter >= c for c in CURVE["one_more_group_from_chapter"])
    if n == 1:  # the tutorial battle: two small waves of wolves
        count, per_group, groups = 2, 1, 2
    # One row per group: the groups of the whole level take the four kinds by turns, starting with a
    # kind that changes from chapter to chapter. Every level of a chapter thus meets the same mix in
    # the same order, and only its enemy level tells it from its neighbours.
    waves = []
    for i in range(count):
        for g in range(groups):
            kind = ORDINARY_IDS[tier][0 if n <= 3 else (i * groups + g + chapter) % 4]
            waves.append((enemies[kind], 1 + i * WAVE_GAP + g * WAVE_SPACE, WAVE_SPACE, per_group, 1))
    return waves, tier


def level_power(waves, bosses, level):
    total = 0
    for e, _, _, per_group, groups in waves:
        total += enemy_power(e, level) * per_group * groups
    for e, _ in bosses:
        total += enemy_power(e, level)
    return total


def solve_level(waves, bosses, target, at_least):
    """The lowest enemy level whose power reaches both target (rounded to the nearest) and at_least."""
    lo, hi = 1, 1
    while level_power(waves, bosses, hi) < target and hi < 100000:
        hi *= 2
    while lo < hi:
        mid = (lo + hi) // 2
        if level_power(waves, bosses, mid) < target:
            lo = mid + 1
        else:
            hi = mid
    level = lo
    if level > 1 and abs(level_power(waves, bosses, level - 1) - target) < abs(level_power(waves, bosses, level) - target):
        level -= 1
    while level_power(waves, bosses, level) < at_least:
        level += 1
    return level


class Level:
    pass


def build_campaign(enemies):
    levels = []
    chapter_first_power = 0
    for n in range(1, 1001):
        chapter = (n - 1) // 20 + 1
        pos = (n - 1) % 20 + 1
        waves, tier = level_waves(n, enemies)
        bosses = []
        if pos == 20:
            boss = enemies[BOSS_IDS[tier][chapter % 2]]
            bosses.append((boss, 0.7))
        form, commander, value = expected_player(n)
        target = value * level_k(n)
        floor = 1
        if pos == 1:
            floor = chapter_first_power + 1 if chapter > 1 else 1
        elif pos < 20:
            floor = levels[-1].power
        else:
            floor = max(l.power for l in levels[-19:]) + 1
            if chapter > 1:
                floor = max(floor, levels[-20].power + 1)  # nor below the boss before it
        enemy_level = solve_level(waves, bosses, target, floor)
        lv = Level()
        lv.id, lv.chapter, lv.pos, lv.tier = n, chapter, pos, tier
        lv.waves, lv.bosses, lv.enemy_level = waves, bosses, enemy_level
        lv.power = level_power(waves, bosses, enemy_level)
        lv.target, lv.form, lv.commander, lv.player_value = target, form, commander, value
        if pos == 1:
            chapter_first_power = lv.power
        levels.append(lv)
    return levels


def boss_skill_entries(n, chapter):
    """The skills of a chapter boss: every kind of choice appears along the campaign."""
    kind = chapter % 3
    tier_quality = min(5, (chapter - 1) // 9)
    if kind == 0:  # one fixed war-skill, stronger later
        return [(0, war_skill_id(tier_quality, chapter % WAR_SKILLS_PER_QUALITY))]
    if kind == 1:  # any damage war-skill, plus any slowing one
        return [(1, B_DAMAGE), (1, B_MOVE_SPEED)]
    return [(2, tier_quality)]  # any war-skill of the chapter's quality


def level_drops(lv):
    """Drops by group (0 first win, 1..3 the first win with that many stars). Experience potions give
    about 650 experience per level in the first 13 chapters and 1 800 later, what a formation of five
    needs to follow the commander level; gold pays for that and for the equipment grind."""
    n, pos, chapter = lv.id, lv.pos, lv.chapter
    band = min(3, (chapter - 1) // 13)  # 0 .. 3: which grade of props the level hands out
    quality = min(5, (chapter - 1) // 9)  # the equipment quality a player wears at this chapter
    drops = []
    g0 = CURVE["gold_first_clear_base"] + CURVE["gold_first_clear_per_level"] * n
    g1 = CURVE["gold_one_star_base"] + CURVE["gold_one_star_per_level"] * n
    drops.append((0, GOLD_ID, int(round(g0, -1))))
    drops.append((0, EXP_POTION_IDS[min(1, band)], 2 + pos % 3))
    drops.append((1, GOLD_ID, int(round(g1, -1))))
    drops.append((2, EQUIP_LEVEL_IDS[band], 2 + pos % 3))
    if pos % 4 == 0:
        drops.append((2, HERO_STAR_STONE_ID, 5 + band * 3))
    else:
        drops.append((2, EQUIP_STAR_IDS[quality], 4 + pos % 3 + 2 * band))
    if pos == 20:
        drops.append((0, equipment_id(quality, chapter % 6), 1))
        drops.append((3, EXP_POTION_IDS[2 if band < 3 else 3], 1))
        drops.append((3, WAR_SKILL_STONE_ID, 1))
        drops.append((3, HERO_SCROLL_ID, 1))
        drops.append((3, TALENT_POINT_ID, 10 + 10 * band))
    elif pos % 5 == 0:
        drops.append((3, SKILL_WASH_IDS[band], 1))
        drops.append((3, EQUIP_WASH_IDS[quality], 1))
    elif pos % 2 == 0:
        drops.append((3, EXP_POTION_IDS[1], 1))
    else:
        drops.append((3, ENTRY_ORE_IDS[min(2, band)], 1))
    return drops


def level_name(lv):
    region = REGIONS[lv.chapter - 1]
    if lv.pos == 20:
        return "%s·%s" % (region, lv.bosses[0][0].name)
    return "%s·%s" % (region, LANDMARKS[lv.pos - 1])


def star_gate(chapter):
    """Stars the player must hold to open the levels of a chapter."""
    return 0 if chapter == 1 else int(30 * (chapter - 1) * min(1.0, 0.6 + chapter / 50))


# --------------------------------------------------------------------------------------------------
# Dungeons
# --------------------------------------------------------------------------------------------------


def dungeon_enemies(levels):
    """Guards whose stats follow the commander level L: a dungeon of DUNGEON_CROWD light guards weighs
    dungeon_share of the formation a player has when reaching commander level L."""
    first_at = {}
    for lv in levels:
        first_at.setdefault(lv.commander, lv)
    lo_level, hi_level = CURVE["dungeon_anchor_levels"]

    def attack_at(level):
        lv = first_at[min(first_at, key=lambda L: abs(L - level))]
        per_enemy = CURVE["dungeon_share"] * lv.player_value / DUNGEON_CROWD
        return per_enemy / math.sqrt(DUNGEON_BLOOD_PER_ATTACK)  # power = sqrt(attack x blood)

    # A straight line (the guards grow linearly with the commander level) through two commander levels;
    # above the upper one the dungeons get gradually easier, they are for farming.
    y0, y1 = attack_at(lo_level), attack_at(hi_level)
    slope = (y1 - y0) / (hi_level - lo_level)
    base = max(0.5 * y0, y0 - slope * (lo_level - 1))
    a0, a1 = base, slope
    b0, b1 = base * DUNGEON_BLOOD_PER_ATTACK, slope * DUNGEON_BLOOD_PER_ATTACK
    out = {}
    for pos, eid in enumerate(DUNGEON_ORDINARY_IDS):
        out[eid] = make_enemy(eid, False, ORDINARY_SHAPE[pos], 1.0, 2, base=(a0, b0), grow=(a1, b1))
    for i, eid in enumerate(DUNGEON_BOSS_IDS):
        out[eid] = make_enemy(eid, True, BOSS_SHAPE[i % 2], 1.0, 3, base=(a0, b0), grow=(a1, b1))
    return out


DUNGEON_CROWD = 24            # guard-equivalents of a typical dungeon (about 20 guards and a boss)
DUNGEON_BLOOD_PER_ATTACK = 12.5


EQUIP_DUNGEON_IDS = [1, 2, 3]
HERO_DUNGEON_BASE = 101
GOLD_DUNGEON_IDS = [201, 202]
RESOURCE_DUNGEON_IDS = [301, 302, 303]
TALENT_DUNGEON_IDS = [401, 402]


def hero_boss_skill(hero, war_skills):
    """The war-skill of the hero's quality closest to its role (a boss casts war-skills only)."""
    wanted = {"Output": R_DAMAGE, "OutputDefense": R_DAMAGE, "Cure": R_CURE, "Defense": R_BUFF}[hero["feature"]]
    same_quality = [row for row in war_skills if row[2] == hero["quality"]]
    for row in same_quality:
        if row[7] == wanted:
            return row[0]
    return same_quality[0][0]


def build_dungeons(heroes, war_skills):
    """Rows of the dungeon tables: (main, ordinary, boss skills, bosses, drops)."""
    main, ordinary, skills, bosses, drops = [], [], [], [], []
    g = DUNGEON_ORDINARY_IDS
    B = DUNGEON_BOSS_IDS

    def waves(did, spec):
        for eid, delay, space, per_group, groups in spec:
            ordinary.append([did, eid, delay, space, per_group, groups])

    def boss(did, eid, node, entries):
        bosses.append([did, eid, node])
        for kind, value in entries:
            skills.append([did, eid, kind, value])

    equip_names = ["霜铁兵库", "寒晶武库", "极光宝库"]
    for i, did in enumerate(EQUIP_DUNGEON_IDS):
        main.append([did, equip_names[i], 0, 2 + i])
        waves(did, [(g[0], 1, 3, 2, 4), (g[1], 12, 4, 1, 4), (g[2], 24, 3, 2, 3)])
        boss(did, B[i], 0.9, [(2, 1 + i)])
        rate = [0.004, 0.002, 0.0008][i]
        for q in (2 * i, 2 * i + 1):
            for slot in range(6):
                drops.append([did, equipment_id(q, slot), 1, rate])
        drops.append([did, ESSENCE_ID, 5 * (i + 1), 0.1])
    for i, h in enumerate(heroes):
        did = HERO_DUNGEON_BASE + i
        main.append([did, "%s的试炼" % h["name"].split("·")[-1], 1, 1 + i % 10])
        waves(did, [(g[i % 4], 1, 3, 1, 4), (g[(i + 1) % 4], 15, 3, 2, 3)])
        boss(did, B[i % len(B)], 0.6, [(0, hero_boss_skill(h, war_skills)), (2, h["quality"])])
        frag = h["id"] + 1
        drops.append([did, frag, 5, 0.6])
        drops.append([did, frag, 10, 0.15])
        drops.append([did, HERO_STAR_STONE_ID, 5, 0.5])
    gold_names = ["霜原金矿", "冰龙宝藏"]
    for i, did in enumerate(GOLD_DUNGEON_IDS):
        main.append([did, gold_names[i], 2, 5 + i])
        # Waves keep coming; the guards grow stronger the longer the battle lasts.
        waves(did, [(g[0], 1, 4, 2, 8), (g[2], 10, 5, 2, 6), (g[1], 30, 5, 1, 6), (g[3], 45, 5, 2, 4)])
        boss(did, B[(i + 2) % len(B)], 1.0, [(1, B_DAMAGE)])
        drops.append([did, GOLD_ID, 60 + 40 * i, 1.0])  # the first drop is the gold of every kill
        drops.append([did, GOLD_ID, 500 + 500 * i, 0.05])
    res_names = ["雪莲药园", "符文工坊", "星辉矿脉"]
    res_drops = [
        [(EXP_POTION_IDS[0], 5, 1.0), (EXP_POTION_IDS[1], 3, 0.6), (EXP_POTION_IDS[2], 2, 0.3), (EXP_POTION_IDS[3], 1, 0.08)],
        [(EQUIP_LEVEL_IDS[0], 5, 1.0), (EQUIP_LEVEL_IDS[1], 3, 0.5), (ENTRY_ORE_IDS[0], 2, 0.5),
         (EQUIP_WASH_IDS[0], 2, 0.4), (EQUIP_WASH_IDS[2], 1, 0.15), (STABLE_ORE_IDS[0], 1, 0.2),
         (SKILL_WASH_IDS[0], 2, 0.4)],
        [(HERO_STAR_STONE_ID, 8, 1.0), (EQUIP_STAR_IDS[0], 6, 0.8), (EQUIP_STAR_IDS[1], 4, 0.5),
         (EQUIP_STAR_IDS[2], 3, 0.3), (WAR_SKILL_STONE_ID, 1, 0.1), (ESSENCE_ID, 20, 0.5)],
    ]
    for i, did in enumerate(RESOURCE_DUNGEON_IDS):
        main.append([did, res_names[i], 3, 7 + i])
        waves(did, [(g[(i + k) % 4], 1 + 14 * k, 3, 2, 3) for k in range(3)])
        boss(did, B[(i + 3) % len(B)], 0.8, [(2, 2), (0, war_skill_id(3, i))])
        for item, count, rate in res_drops[i]:
            drops.append([did, item, count, rate])
    talent_names = ["圣所试炼", "英灵圣殿"]
    for i, did in enumerate(TALENT_DUNGEON_IDS):
        main.append([did, talent_names[i], 4, 9 + i])
        waves(did, [(g[1], 1, 4, 2, 3), (g[3], 14, 4, 2, 3), (g[0], 28, 3, 3, 3)])
        boss(did, B[(i + 4) % len(B)], 0.7, [(1, B_STUN), (1, B_DECREASE)])
        drops.append([did, TALENT_POINT_ID, 15 + 10 * i, 1.0])
        drops.append([did, TALENT_POINT_ID, 10, 0.4])
    return main, ordinary, skills, bosses, drops


# --------------------------------------------------------------------------------------------------
# Equipment tables
# --------------------------------------------------------------------------------------------------
ENTRY_TYPES = [  # entry type: weight, value range at entry quality 1, at entry quality 7
    (0, 30, (0.010, 0.020), (0.100, 0.150)),   # attack rate
    (1, 30, (0.010, 0.020), (0.100, 0.150)),   # blood rate
    (2, 12, (0.005, 0.010), (0.030, 0.050)),   # critical chance
    (3, 10, (0.020, 0.040), (0.120, 0.200)),   # critical damage
    (4, 3, (0.002, 0.004), (0.010, 0.020)),    # attack speed
    (5, 6, (0.010, 0.020), (0.050, 0.080)),    # move speed
    (6, 4, (0.005, 0.010), (0.020, 0.040)),    # attack distance
    (7, 5, (0.005, 0.010), (0.030, 0.050)),    # life steal
]


def entry_rows():
    rows = []
    eid = 1
    for q in range(1, 8):
        t = (q - 1) / 6
        for etype, weight, low, high in ENTRY_TYPES:
            lo = round(low[0] + (high[0] - low[0]) * t, 4)
            hi = round(low[1] + (high[1] - low[1]) * t, 4)
            rows.append([eid, q, round(weight * (1.0 - 0.06 * (q - 1)), 2), etype, lo, hi])
            eid += 1
    return rows


ESSENCE = [(10, 20), (25, 50), (60, 120), (150, 300), (400, 800), (1000, 2000)]
GOLD_PRICES = [50, 1000, 2000, 200, 500, 5000, 1000, 2000, 4000, 8000, 15000, 25000, 40000, 60000]


# --------------------------------------------------------------------------------------------------
# Shops, tasks, talents and the rest
# --------------------------------------------------------------------------------------------------


def shop_rows():
    rows = []
    # Resource shop: potions and materials for gold. Goods paid with videos belong to the rare shop only;
    # the gold and talent points for a video keep their rows here (a row is its good's id in the saves).
    rows += [
        [0, EXP_POTION_IDS[0], 0.9, 10, 0, 800],
        [0, EXP_POTION_IDS[1], 0.7, 5, 0, 2000],
        [0, EXP_POTION_IDS[2], 0.4, 3, 0, 5000],
        [0, EXP_POTION_IDS[3], 0.15, 1, 0, 9000],
        [3, GOLD_ID, 0.6, 5000, 1, 1],
        [3, TALENT_POINT_ID, 0.3, 10, 1, 2],
        [0, ESSENCE_ID, 0.5, 30, 0, 3000],
    ]
    # Equipment shop: the cheap weapon first (the tutorial buys it), then every slot.
    for q, price, prop in [(0, 300, 0.8), (1, 3000, 0.5), (2, 20000, 0.2)]:
        for slot in range(6):
            rows.append([1, equipment_id(q, slot), round(prop * (1.0 if slot == 0 else 0.7), 2), 1, 0,
                         price + slot * price // 10])
    rows.append([1, equipment_id(3, 0), 0.05, 1, 0, 120000])
    # Prop shop: stones and ores for gold.
    rows += [
        [2, HERO_STAR_STONE_ID, 0.7, 10, 0, 3000],
        [2, WAR_SKILL_STONE_ID, 0.3, 1, 0, 8000],
        [2, SKILL_WASH_IDS[0], 0.6, 2, 0, 2000],
        [2, SKILL_WASH_IDS[1], 0.3, 1, 0, 4000],
        [2, EQUIP_LEVEL_IDS[0], 0.9, 5, 0, 1000],
        [2, EQUIP_LEVEL_IDS[1], 0.5, 3, 0, 2000],
        [2, ENTRY_ORE_IDS[0], 0.5, 2, 0, 3000],
        [2, EQUIP_STAR_IDS[0], 0.8, 10, 0, 1500],
        [2, EQUIP_STAR_IDS[1], 0.5, 6, 0, 3000],
        [2, EQUIP_STAR_IDS[2], 0.2, 4, 0, 6000],
        [2, EQUIP_WASH_IDS[0], 0.6, 2, 0, 1000],
        [2, EQUIP_WASH_IDS[1], 0.4, 2, 0, 2000],
        [2, STABLE_ORE_IDS[0], 0.4, 1, 0, 3000],
        [2, STABLE_ORE_IDS[1], 0.2, 1, 0, 6000],
    ]
    # Rare shop: the best things, paid for with videos.
    rows += [
        [3, HERO_SCROLL_ID, 0.5, 1, 1, 2],
        [3, WAR_SKILL_STONE_ID, 0.5, 2, 1, 2],
        [3, SKILL_WASH_IDS[3], 0.3, 1, 1, 3],
        [3, EQUIP_LEVEL_IDS[3], 0.4, 3, 1, 2],
        [3, ENTRY_ORE_IDS[2], 0.3, 1, 1, 3],
        [3, EQUIP_STAR_IDS[3], 0.3, 5, 1, 3],
        [3, EQUIP_STAR_IDS[4], 0.15, 3, 1, 4],
        [3, EQUIP_WASH_IDS[4], 0.15, 1, 1, 4],
        [3, STABLE_ORE_IDS[3], 0.2, 1, 1, 3],
        [3, equipment_id(4, 0), 0.05, 1, 1, 8],
        [3, equipment_id(4, 2), 0.05, 1, 1, 8],
        [3, TUTORIAL_HERO_ID + 1, 0.4, 10, 1, 2],
    ]
    return rows


def task_rows(levels):
    """Tasks and their rewards: independent milestones, daily chores and successive trials."""
    tasks, rewards = [], []
    tid = [0]

    def add(ttype, group, name, desc, cond, value, reward):
        tid[0] += 1
        tasks.append([tid[0], ttype, group, name, desc, cond, value])
        for item, count in reward:
            rewards.append([tid[0], 0, item, count])
        for item, count in reward:
            rewards.append([tid[0], 1, item, count * 2])

    # Successive trials (type 2), one group per chain; the first task is the tutorial's claim.
    chain = [1, 2, 3, 5, 8, 10, 15, 20, 30, 40, 60, 80, 100, 150, 200, 300, 400, 500, 600, 700, 800, 900, 1000]
    for v in chain:
        add(2, 1, "征途·第%d关" % v, "通关第%d关" % v, 9, v,
            [(GOLD_ID, 500 + 60 * v), (EXP_POTION_IDS[min(3, v // 250)], 3)])
    for v in [2, 5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 100]:
        add(2, 2, "指挥官之路·Lv%d" % v, "指挥官等级达到%d级" % v, 8, v,
            [(GOLD_ID, 1000 * v), (TALENT_POINT_ID, 10 + v // 5 * 5)])
    for n in [10, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000]:
        value = int(round(expected_player(n)[2] * 0.8, -1))
        add(2, 3, "战力试炼·%d" % value, "上阵战神总战力达到%d" % value, 0, value,
            [(GOLD_ID, 2000 + 20 * n), (WAR_SKILL_STONE_ID, 1 + n // 400)])
    # Independent challenges (type 0).
    for v in [10, 50, 100, 300]:
        add(0, 0, "赞助之友·%d" % v, "累计观看%d次广告" % v, 1, v, [(GOLD_ID, 200 * v), (HERO_SCROLL_ID, 1)])
    add(0, 0, "初战告捷", "通关第10关", 9, 10, [(GOLD_ID, 3000), (WAR_SKILL_STONE_ID, 1)])
    add(0, 0, "霜原守护者", "通关第100关", 9, 100, [(GOLD_ID, 30000), (HERO_SCROLL_ID, 2)])
    add(0, 0, "白骑士传奇", "通关第1000关", 9, 1000, [(GOLD_ID, 500000), (STABLE_ORE_IDS[6], 1)])
    # Daily chores (type 1).
    daily = [
        ("每日观影", "今日观看3次广告", 1, 3, [(GOLD_ID, 3000), (TALENT_POINT_ID, 10)]),
        ("每日征战", "今日通关5次关卡", 2, 5, [(GOLD_ID, 2000), (EXP_POTION_IDS[1], 2)]),
        ("每日召唤", "今日召唤战神3次", 3, 3, [(GOLD_ID, 2000), (HERO_STAR_STONE_ID, 5)]),
        ("勤学苦练", "今日提升战神等级5次", 4, 5, [(EXP_POTION_IDS[1], 3)]),
        ("星辉闪耀", "今日提升战神星级1次", 5, 1, [(HERO_STAR_STONE_ID, 10)]),
        ("千锤百炼", "今日强化装备5次", 6, 5, [(EQUIP_LEVEL_IDS[0], 5)]),
        ("星耀装备", "今日提升装备星级2次", 7, 2, [(EQUIP_STAR_IDS[0], 8)]),
    ]
    for name, desc, cond, value, reward in daily:
        add(1, 0, name, desc, cond, value, reward)
    return tasks, rewards


TALENTS = [  # id, talent type, gain type, max level, gain per level, prerequisites [(id, level)]
    (1, 0, 0, 10, 0.02, []),
    (2, 2, 0, 10, 0.02, []),
    (3, 1, 1, 10, 0.03, []),
    (4, 3, 1, 10, 0.03, []),
    (5, 0, 2, 5, 0.01, [(1, 3)]),
    (6, 2, 2, 5, 0.01, [(2, 3)]),
    (7, 1, 5, 5, 0.02, [(3, 3)]),
    (8, 3, 6, 5, 0.02, [(4, 3)]),
    (9, 6, 3, 5, 0.04, [(5, 3), (7, 3)]),
    (10, 7, 3, 5, 0.04, [(6, 3), (8, 3)]),
    (11, 6, 4, 3, 0.01, [(9, 3)]),
    (12, 7, 4, 3, 0.01, [(10, 3)]),
    (13, 7, 5, 5, 0.02, [(10, 2)]),
    (14, 5, 9, 5, 0.04, [(3, 5), (4, 5)]),
    (15, 4, 8, 5, 0.03, [(9, 5), (10, 5)]),
    (16, 4, 7, 3, 0.02, [(15, 3)]),
    (17, 4, 10, 3, 0.02, [(15, 3)]),
    (18, 4, 11, 5, 0.03, [(17, 2)]),
    (19, 5, 12, 5, 0.04, [(14, 3)]),
    (20, 6, 0, 10, 0.03, [(11, 3)]),
    (21, 7, 0, 10, 0.03, [(12, 3)]),
    (22, 6, 1, 10, 0.04, [(20, 5)]),
    (23, 7, 1, 10, 0.04, [(21, 5)]),
    (24, 6, 6, 5, 0.02, [(7, 5)]),
]

TOWERS = [(1, 0, 0), (2, 0, 50000), (3, 1, 3), (4, 0, 200000), (5, 1, 10)]
ZHANJI_RATES = [0.35, 0.3, 0.18, 0.1, 0.05, 0.02]

STRATEGY = [
    ("欢迎来到霜原！守住霜塔，击退一波又一波的敌人。", 0),
    ("召唤战神可以获得新的英雄，每小时可免费召唤一次。", 10),
    ("在布阵界面安排上阵战神，近战在前、远程在后更容易取胜。", 7),
    ("战神等级不能超过指挥官等级，通关关卡获得星星可提升指挥官等级。", 3),
    ("关卡中存活的战神越多，获得的星星越多，首次三星通关奖励最丰厚。", 3),
    ("副本每隔一段时间恢复挑战次数，记得常来看看。", 2),
    ("装备商店每10分钟刷新一次，新手也能买到趁手的武器。", 11),
    ("道具商店出售强化石、升星石等养成材料。", 1),
    ("珍宝商店里的稀有宝物可以通过观看广告获得。", 9),
    ("资源商店可以补充经验药水和金币。", 12),
    ("战神碎片攒够数量即可在仓库中合成对应的战神。", 4),
    ("完成任务可以领取丰厚奖励，观看广告还能领取双倍奖励。", 5),
    ("战神每提升5星便会解锁一个新的战技位。", 6),
    ("天赋点可以在圣所中提升天赋，强化全体战神。", 8),
    ("两件相同的低品质道具可以合成一件更高品质的道具。", 4),
    ("装备升到第10星时会突破品质，成为更强大的装备。", 0),
]

BANNED_WORDS = [
    ["&", "="],
    ["管理员", "客服", "官方", "系统公告", "运营"],
    ["外挂", "代练", "刷钻", "私服", "代充"],
    ["赌博", "色情", "毒品", "枪支", "诈骗"],
    ["傻逼", "操你", "去死", "滚蛋", "贱人"],
]
# Entries match when every character occurs anywhere in the name, so short Latin words would refuse
# far too many ordinary names; the list keeps to Chinese words and the two reserved characters.


# --------------------------------------------------------------------------------------------------
# Assembly
# --------------------------------------------------------------------------------------------------


def generate():
    heroes = load_heroes()
    t = Tables()

    # 1. Items.
    items = []
    for q in range(6):
        for slot in range(6):
            items.append([equipment_id(q, slot), IT_EQUIP, EQUIP_NAMES[slot][q], q,
                          "%s，%s。&%s" % (SLOT_CN[slot], SLOT_FLAVOUR[slot], EQUIP_FLAVOUR[q]), 0, 0])
    for pid, ptype, name, q, desc, value, upgrade in build_props():
        items.append([pid, ptype, name, q, desc, value, 1 if upgrade else 0])
    for h in heroes:
        items.append([h["id"], IT_HERO, h["name"], h["quality"], h["bio"], 0, 0])
        items.append([h["id"] + 1, IT_FRAG, "%s碎片" % h["name"], h["quality"],
                      "集齐%d个可合成战神【%s】。&也可用于提升该战神的星级。" % (HERO_COMPOSE[h["quality"]], h["name"]),
                      h["id"], 0])
    items.sort(key=lambda r: r[0])
    t.add("GameItemDatas", items)

    # 2. Heroes.
    hero_rows = []
    for i, h in enumerate(heroes):
        s = hero_stats(h, i)
        hero_rows.append([h["id"], god_skill_id(i), s["attack"], s["blood"], s["attackGrow"], s["bloodGrow"],
                          s["crit"], s["critDamage"], s["attackSpeed"], s["moveSpeed"], s["type"], s["feature"],
                          s["distance"]])
    t.add("HeroDatas", hero_rows)
    t.add("HeroComposeDatas", [[q, HERO_COMPOSE[q]] for q in range(6)])
    # Summon pool: heroes share their quality's part, then a few props.
    pool = []
    by_quality = {}
    for h in heroes:
        by_quality.setdefault(h["quality"], []).append(h)
    for h in heroes:
        share = SUMMON_QUALITY_SHARE[h["quality"]] / len(by_quality[h["quality"]])
        pool.append([h["id"], 1, round(share, 5)])
    for item, count, prob in SUMMON_PROPS:
        pool.append([item, count, prob])
    # The quality shares among summoned heroes (shown beside the summon, read by no rule).
    total = sum(SUMMON_QUALITY_SHARE)
    t.add("HeroQualityProbDatas", [[q, round(SUMMON_QUALITY_SHARE[q] / total, 5)] for q in range(6)])

    # 12. Enemies and 5. the campaign.
    enemies = campaign_enemies()
    levels = build_campaign(enemies)
    guards = dungeon_enemies(levels)
    all_enemies = dict(enemies)
    all_enemies.update(guards)
    level_rows, ordinary_rows, boss_skill_rows, boss_rows, drop_rows = [], [], [], [], []
    for lv in levels:
        so = STAR_ORDERS[min(2, (lv.chapter - 1) // 17)]
        level_rows.append([lv.id, lv.chapter, level_name(lv), star_gate(lv.chapter), (lv.chapter - 1) % 10 + 1,
                           so[0], so[1], so[2]])
        for e, delay, space, per_group, groups in lv.waves:
            ordinary_rows.append([lv.id, e.id, delay, space, lv.enemy_level, per_group, groups])
        for e, node in lv.bosses:
            for kind, value in boss_skill_entries(lv.id, lv.chapter):
                boss_skill_rows.append([lv.id, e.id, kind, value])
            boss_rows.append([lv.id, e.id, node, lv.enemy_level])
        for group, item, count in level_drops(lv):
            drop_rows.append([lv.id, group, item, count])
    t.add("LevelDatas", level_rows)
    t.add("LevelOrdinaryEnemyDatas", ordinary_rows)
    t.add("LevelBossSkillDatas", boss_skill_rows)
    t.add("LevelBossEnemyDatas", boss_rows)
    t.add("LevalDropData", drop_rows)

    # 6. Skills and their effects.
    skills = build_god_skills(heroes) + build_war_skills()
    t.add("SkillDatas", skills)
    t.add("SkillIdToSkillEffectId", [[s[0], effect_id(s)] for s in skills])

    # 7-10. Equipment.
    t.add("EquipmentAttributeBonusDatas", [[slot] + list(EQUIP_BONUS[slot]) for slot in range(6)])
    equip_rows = []
    for q in range(6):
        for slot in range(6):
            d, m, lo, hi = EQUIP_TERMS[q]
            equip_rows.append([equipment_id(q, slot), slot, d, m, lo, hi])
    t.add("EquipmentDatas", equip_rows)
    t.add("EquipmentEssenceDatas", [[q, ESSENCE[q][0], ESSENCE[q][1]] for q in range(6)])
    t.add("EquipmentEntryDatas", entry_rows())

    # 11. Shops.
    t.add("ShopDatas", shop_rows())

    # 12. Enemies (campaign kinds and dungeon guards).
    t.add("EnemyDatas", [all_enemies[eid].row() for eid in sorted(all_enemies)])

    # 13. Summon pool.
    t.add("HeroCallProbDatas", pool)

    # 14. Tasks.
    tasks, rewards = task_rows(levels)
    t.add("TaskDatas", tasks)
    t.add("TaskRewardDatas", rewards)

    # 15. Dungeons.
    main, ordinary, dskills, dbosses, ddrops = build_dungeons(heroes, build_war_skills())
    t.add("DungeonsDatas", main)
    t.add("DungeonsOrdinaryEnemyDatas", ordinary)
    t.add("DungeonsBossSkillDatas", dskills)
    t.add("DungeonsBossEnemyDatas", dbosses)
    t.add("DungeonsDropDatas", ddrops)

    # 16. Talents.
    t.add("TalentDatas", [[tid, ttype, gain, maxl] for tid, ttype, gain, maxl, _, _ in TALENTS])
    pre_rows = []
    for tid, _, _, _, _, pres in TALENTS:
        if not pres:
            pre_rows.append([tid, 0, -1])  # a root talent: the row says "no prerequisite"
        for pid, lvl in pres:
            pre_rows.append([tid, pid, lvl])
    t.add("TalentPreIdDatas", pre_rows)
    gain_rows = []
    for tid, _, _, maxl, step, _ in TALENTS:
        for lvl in range(1, maxl + 1):
            gain_rows.append([tid, lvl, round(step * lvl, 4)])
    t.add("TalentGainValueDatas", gain_rows)

    # 17-22.
    exp_rows = [[L, player_level_exp(L)] for L in range(1, PLAYER_LEVEL_ROWS)]
    exp_rows.append([PLAYER_LEVEL_ROWS, PLAYER_LEVEL_CAP_EXP])
    t.add("PlayerLevelExpDatas", exp_rows)
    t.add("GoldConsumeTypeDatas", [[g] for g in GOLD_PRICES])
    t.add("TowerDatas", [list(r) for r in TOWERS])
    t.add("ZhanJiRateDatas", [[q, ZHANJI_RATES[q]] for q in range(6)])
    t.add("StrategyDatas", [[s, b] for s, b in STRATEGY])
    t.add("PingBiCiKu", BANNED_WORDS)
    return t, levels, heroes


# --------------------------------------------------------------------------------------------------
# Self-check (the committed content check goes through the game's own loader; this one guards the
# generator itself and runs on every generation)
# --------------------------------------------------------------------------------------------------


def self_check(t, levels):
    def rows(name):
        return [r.split(",") for r in t.tables[name].split("\r\n")]

    problems = []
    items = {int(r[0]): r for r in rows("GameItemDatas")}
    for name, col in [("LevalDropData", 2), ("DungeonsDropDatas", 1), ("ShopDatas", 1), ("HeroCallProbDatas", 0),
                      ("TaskRewardDatas", 2)]:
        for r in rows(name):
            if int(r[col]) not in items:
                problems.append("%s: item %s is missing" % (name, r[col]))
    for gid in GIFT:
        if gid not in items:
            problems.append("gift item %d is missing" % gid)
    skills = {int(r[0]) for r in rows("SkillDatas")}
    for r in rows("HeroDatas"):
        if int(r[1]) not in skills:
            problems.append("hero %s: god-skill %s is missing" % (r[0], r[1]))
    for lv in levels[1:]:
        if lv.pos != 1 and lv.power < levels[lv.id - 2].power:
            problems.append("level %d is weaker than level %d" % (lv.id, lv.id - 1))
    for q in range(6):
        if sum(1 for r in rows("SkillDatas") if r[6] == "1" and int(r[2]) == q) < 8:
            problems.append("fewer than 8 war-skills of quality %d" % q)
    if problems:
        raise SystemExit("content self-check failed:\n  " + "\n  ".join(problems))


def print_curve(levels):
    print("chapter  first-level  boss-level   enemy-lv  commander  formation-value  first/boss power")
    for c in range(1, 51):
        first, boss = levels[(c - 1) * 20], levels[c * 20 - 1]
        print("%7d  %11d  %10d  %4d-%-4d  %9d  %15d  %.2f / %.2f" % (
            c, first.power, boss.power, first.enemy_level, boss.enemy_level, first.commander,
            int(first.player_value), first.power / first.player_value, boss.power / boss.player_value))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the committed tables, write nothing")
    ap.add_argument("--curve", action="store_true", help="print the difficulty curve")
    ap.add_argument("--out", default=OUT_DIR, help="output folder (default: assets/GameDatas)")
    args = ap.parse_args()
    t, levels, _ = generate()
    self_check(t, levels)
    if args.curve:
        print_curve(levels)
        return 0
    if args.check:
        stale = []
        for name, content in sorted(t.tables.items()):
            path = os.path.join(args.out, name)
            try:
                with open(path, "rb") as f:
                    if f.read() != content.encode("utf-8"):
                        stale.append(name)
            except OSError:
                stale.append(name)
        if stale:
            print("out of date: " + ", ".join(stale) + " (run tools/content/generate.py)")
            return 1
        print("all %d tables are up to date" % len(t.tables))
        return 0
    os.makedirs(args.out, exist_ok=True)
    for name, content in sorted(t.tables.items()):
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(content.encode("utf-8"))
    print("wrote %d tables to %s" % (len(t.tables), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
