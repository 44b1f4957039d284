#!/usr/bin/env python3
"""Difficulty targets of the campaign and the check that holds them.

    python3 tools/sim/balance.py sweep --sim SIM --profile FILE --out CSV [--runs 5] [--jobs N] [--every K --from A]
    python3 tools/sim/balance.py check --designed CSV --weak CSV [--sampled]
    python3 tools/sim/balance.py check --sim SIM [--sampled] [--runs R] [--every K --from A] [--jobs N]

The targets live in tools/sim/targets.json (docs/content.md explains them). `check` reads two sweeps
of frostknight-sim --campaign --csv, one with the designed player (tools/sim/profile.json) and one with
the weaker player (tools/sim/profile-weak.json), or runs them itself with --sim. It prints one line per
target and, for every miss, the level or chapter and what was measured; it exits 1 on any miss.
--sampled applies the targets' "sampled" bounds, meant for a sweep of every 10th level with 2 runs a
level (fewer runs find fewer stumbles, so some bounds are looser there).

Only the Python standard library is used.
"""

import argparse
import csv
import io
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TARGETS = os.path.join(HERE, "targets.json")
LEVELS_PER_CHAPTER = 20


class Row:
    """One level of a sweep."""

    def __init__(self, d):
        self.level = int(d["level"])
        self.power = int(d["enemyPower"])
        self.value = int(d["battleValue"])
        self.heroes = int(d["heroes"])
        self.wins = int(d["wins"])
        self.runs = int(d["runs"])
        self.avg_stars = float(d["avgStars"])
        self.avg_time = float(d["avgTime"])
        self.survival = float(d["survivalRate"])
        self.hurt = float(d["hurt"])
        self.min_stars = int(d["minStars"])
        self.chapter = (self.level - 1) // LEVELS_PER_CHAPTER + 1
        self.pos = (self.level - 1) % LEVELS_PER_CHAPTER + 1
        self.boss = self.pos == LEVELS_PER_CHAPTER

    @property
    def ratio(self):
        return self.power / self.value if self.value else 0.0


def parse_csv(text):
    rows = [Row(d) for d in csv.DictReader(io.StringIO(text))]
    if not rows:
        raise ValueError("the sweep holds no level")
    return rows


def load_csv(path):
    with open(path, encoding="utf-8") as f:
        return parse_csv(f.read())


def load_targets(path=TARGETS):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def run_sweep(sim, profile, runs=5, jobs=1, every=1, first=1, assets=None, seed=1):
    cmd = [sim, "--campaign", "--csv", "--profile", profile, "--runs", str(runs), "--jobs", str(jobs),
           "--every", str(every), "--from", str(first), "--seed", str(seed)]
    if assets:
        cmd += ["--assets", assets]
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(cmd), done.returncode, done.stderr.strip()[-2000:]))
    return parse_csv(done.stdout)


# ---- targets ----

class Report:
    def __init__(self):
        self.lines = []
        self.misses = 0

    def ok(self, name, detail):
        self.lines.append("ok    %-34s %s" % (name, detail))

    def miss(self, name, detail):
        self.misses += 1
        self.lines.append("MISS  %-34s %s" % (name, detail))

    def skip(self, name, detail):
        self.lines.append("skip  %-34s %s" % (name, detail))


def bound(targets, key, sampled):
    """A target's value, the sampled bound when asked and given."""
    if sampled and key in targets.get("sampled", {}):
        return targets["sampled"][key]
    return targets["designed"][key]


def check_designed(rows, targets, sampled, report):
    d = targets["designed"]
    n = len(rows)

    # Wins.
    never = [r for r in rows if r.wins == 0]
    if d.get("noLevelLostInEveryRun", True) and never:
        for r in never:
            report.miss("noLevelLostInEveryRun", "level %d lost in all %d runs" % (r.level, r.runs))
    else:
        report.ok("noLevelLostInEveryRun", "every level won at least once")
    want = bound(targets, "allRunsWonShare", sampled)
    lossy = [r for r in rows if r.wins < r.runs]
    share = 1 - len(lossy) / n
    if share < want:
        report.miss("allRunsWonShare", "%.1f%% of levels won in every run, want >= %.1f%%; lost runs at level %s"
                    % (100 * share, 100 * want, ", ".join("%d (%d/%d)" % (r.level, r.wins, r.runs) for r in lossy)))
    else:
        report.ok("allRunsWonShare", "%.1f%% of levels won in every run (want >= %.1f%%)%s"
                  % (100 * share, 100 * want, "; lost runs at level " + ", ".join(str(r.level) for r in lossy) if lossy else ""))

    # Three stars.
    lo, hi = bound(targets, "threeStarsEveryRunShare", sampled)
    three = sum(1 for r in rows if r.min_stars == 3) / n
    if not lo <= three <= hi:
        easiest = sorted((r for r in rows if r.min_stars == 3), key=lambda r: r.hurt)[:5] if three > hi else []
        hardest = sorted((r for r in rows if r.min_stars < 3), key=lambda r: -r.hurt)[:5] if three < lo else []
        report.miss("threeStarsEveryRunShare", "%.1f%% of levels three stars in every run, want %.0f-%.0f%%; %s"
                    % (100 * three, 100 * lo, 100 * hi,
                       ("easiest levels " + ", ".join("%d (hurt %.2f)" % (r.level, r.hurt) for r in easiest)) if easiest
                       else "hardest levels " + ", ".join("%d (hurt %.2f)" % (r.level, r.hurt) for r in hardest)))
    else:
        report.ok("threeStarsEveryRunShare", "%.1f%% of levels (want %.0f-%.0f%%)" % (100 * three, 100 * lo, 100 * hi))

    # Bosses.
    bosses = [r for r in rows if r.boss]
    want = bound(targets, "bossesShortOfThreeStarsShare", sampled)
    if not bosses:
        report.skip("bossesShortOfThreeStarsShare", "no boss level in the sweep")
    else:
        short = sum(1 for r in bosses if r.min_stars < 3) / len(bosses)
        perfect = [r.level for r in bosses if r.min_stars == 3]
        if short < want:
            report.miss("bossesShortOfThreeStarsShare", "%.0f%% of %d boss levels short of three stars in some run, want >= %.0f%%; three stars every run at level %s"
                        % (100 * short, len(bosses), 100 * want, ", ".join(map(str, perfect))))
        else:
            report.ok("bossesShortOfThreeStarsShare", "%.0f%% of %d boss levels (want >= %.0f%%)" % (100 * short, len(bosses), 100 * want))

    by_level = {r.level: r for r in rows}
    # Damage rises to the boss in every chapter: the boss takes more than the chapter's first levels.
    boss_slack = bound(targets, "bossSlack", sampled)
    misses = []
    compared = 0
    for r in bosses:
        earlier = [by_level[l] for l in range(r.level - LEVELS_PER_CHAPTER + 1, r.level) if l in by_level]
        if not earlier:
            continue
        compared += 1
        head = earlier[:d["chapterEdgeLevels"]]
        first = sum(x.hurt for x in head) / len(head)
        if r.hurt <= first * (1 - boss_slack):
            misses.append((r, head[0], len(head), first))
    if not compared:
        report.skip("hurtRisesToTheBoss", "no chapter with a boss and an earlier level in the sweep")
    elif misses:
        for r, first, count, hurt in misses:
            report.miss("hurtRisesToTheBoss", "level %d (boss of chapter %d): hurt %.3f, not above %.3f (mean of %d from level %d, slack %.0f%%)"
                        % (r.level, r.chapter, r.hurt, hurt, count, first.level, 100 * boss_slack))
    else:
        report.ok("hurtRisesToTheBoss", "the boss takes the most in all %d chapters compared" % compared)

    # No saw-tooth: the mean hurt by position in a chapter does not fall from one position to the next.
    dip = d["hurtPositionDip"]
    by_pos = {}
    for r in rows:
        by_pos.setdefault(r.pos, []).append(r.hurt)
    positions = sorted(by_pos)
    means = {p: sum(by_pos[p]) / len(by_pos[p]) for p in positions}
    falls = [(a, b) for a, b in zip(positions, positions[1:]) if means[b] < means[a] - dip]
    text = " ".join("%d:%.2f" % (p, means[p]) for p in positions)
    if len(positions) < 2:
        report.skip("hurtByPositionRises", "one position only")
    elif falls:
        for a, b in falls:
            report.miss("hurtByPositionRises", "position %d averages hurt %.3f, position %d before it %.3f (allowed dip %.2f); by position %s"
                        % (b, means[b], a, means[a], dip, text))
    else:
        report.ok("hurtByPositionRises", "mean hurt by position " + text)

    # A chapter does not open easier than the previous one ended: the mean hurt of its first levels is
    # not below that of the previous chapter's last ordinary levels by more than a share (a few levels
    # a side: over five runs one level's hurt still wanders by about a tenth).
    slack = bound(targets, "chapterStartSlack", sampled)
    span = d["chapterEdgeLevels"]
    misses, compared = [], 0
    for r in rows:
        if r.pos != 1 or r.chapter == 1:
            continue
        head = [by_level[l] for l in range(r.level, r.level + span) if l in by_level]
        tail = [by_level[l] for l in range(r.level - 1 - span, r.level - 1) if l in by_level]
        if len(head) < span or len(tail) < span:
            continue
        compared += 1
        h, t = sum(x.hurt for x in head) / span, sum(x.hurt for x in tail) / span
        if h < t * (1 - slack):
            misses.append((r, h, tail[0], t))
    if not compared:
        # A sample without neighbouring chapter ends: the ordinary levels of a few chapters together
        # are not easier than those of the chapters before them.
        window = targets.get("sampled", {}).get("chapterWindow", 3)
        per_chapter = {}
        for r in rows:
            if not r.boss:
                per_chapter.setdefault(r.chapter, []).append(r)
        chapters = sorted(per_chapter)
        for i in range(window, len(chapters) - window + 1):
            after = [x for c in chapters[i:i + window] for x in per_chapter[c]]
            before = [x for c in chapters[i - window:i] for x in per_chapter[c]]
            h = sum(x.hurt for x in after) / len(after)
            t = sum(x.hurt for x in before) / len(before)
            compared += 1
            if h < t * (1 - slack):
                misses.append((after[0], h, before[0], t))
        span = "%d chapters'" % window
    if not compared:
        report.skip("chapterStartNotEasier", "no chapter start in the sweep")
    elif misses:
        for r, h, prev, t in misses:
            report.miss("chapterStartNotEasier", "level %d (chapter %d): hurt %.3f (mean of %s levels from there) is more than %.0f%% below %.3f (mean of %s levels from level %d)"
                        % (r.level, r.chapter, h, span, 100 * slack, t, span, prev.level))
    else:
        report.ok("chapterStartNotEasier", "%d chapter starts compared (%s levels a side, slack %.0f%%)" % (compared, span, 100 * slack))


def chapter_win_rates(rows):
    rates = {}
    for r in rows:
        w, n = rates.get(r.chapter, (0, 0))
        rates[r.chapter] = (w + r.wins, n + r.runs)
    return {c: w / n for c, (w, n) in sorted(rates.items())}


def check_weak(rows, targets, report):
    w = targets["weak"]
    lo, hi = w["chapters"]
    below = w["winRateBelow"]
    rates = chapter_win_rates(rows)
    inside = {c: v for c, v in rates.items() if lo <= c <= hi}
    text = " ".join("%d:%.0f%%" % (c, 100 * v) for c, v in inside.items())
    if not inside:
        report.skip("weakPlayerFallsBehind", "no chapter %d-%d in the weak sweep" % (lo, hi))
    elif min(inside.values()) >= below:
        report.miss("weakPlayerFallsBehind", "the weaker player wins >= %.0f%% in every chapter %d-%d: %s"
                    % (100 * below, lo, hi, text))
    else:
        first = min(c for c, v in rates.items() if v < below)
        report.ok("weakPlayerFallsBehind", "below %.0f%% first in chapter %d; chapters %d-%d %s"
                  % (100 * below, first, lo, hi, text))


def check(designed, weak, targets, sampled=False):
    report = Report()
    check_designed(designed, targets, sampled, report)
    if weak is not None:
        check_weak(weak, targets, report)
    return report


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    sw = sub.add_parser("sweep", help="sweep the campaign into a CSV file")
    sw.add_argument("--sim", required=True)
    sw.add_argument("--profile", default=os.path.join(HERE, "profile.json"))
    sw.add_argument("--out", required=True)
    ck = sub.add_parser("check", help="check sweeps against the targets")
    ck.add_argument("--sim", help="run the sweeps with this frostknight-sim")
    ck.add_argument("--designed", help="CSV of the designed player's sweep")
    ck.add_argument("--weak", help="CSV of the weaker player's sweep")
    ck.add_argument("--sampled", action="store_true", help="use the targets' bounds for a sampled sweep")
    ck.add_argument("--targets", default=TARGETS)
    for p in (sw, ck):
        p.add_argument("--runs", type=int, default=5)
        p.add_argument("--jobs", type=int, default=1)
        p.add_argument("--every", type=int, default=1)
        p.add_argument("--from", dest="first", type=int, default=1)
        p.add_argument("--assets")
    args = ap.parse_args(argv)

    if args.command == "sweep":
        rows = run_sweep(args.sim, args.profile, args.runs, args.jobs, args.every, args.first, args.assets)
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(",".join(["level", "enemyPower", "battleValue", "heroes", "wins", "runs", "avgStars", "avgTime",
                              "survivalRate", "hurt", "minStars"]) + "\n")
            for r in rows:
                f.write("%d,%d,%d,%d,%d,%d,%.2f,%.1f,%.2f,%.3f,%d\n" % (
                    r.level, r.power, r.value, r.heroes, r.wins, r.runs, r.avg_stars, r.avg_time, r.survival, r.hurt,
                    r.min_stars))
        return 0

    targets = load_targets(args.targets)
    if args.sim:
        designed = run_sweep(args.sim, os.path.join(HERE, targets["designed"]["profile"]), args.runs, args.jobs,
                             args.every, args.first, args.assets)
        weak = run_sweep(args.sim, os.path.join(HERE, targets["weak"]["profile"]), args.runs, args.jobs,
                         args.every, args.first, args.assets)
    elif args.designed:
        designed = load_csv(args.designed)
        weak = load_csv(args.weak) if args.weak else None
    else:
        ap.error("check needs --sim or --designed")
    report = check(designed, weak, targets, args.sampled)
    print("\n".join(report.lines))
    print("%d targets missed" % report.misses if report.misses else "every target holds")
    return 1 if report.misses else 0


if __name__ == "__main__":
    sys.exit(main())
