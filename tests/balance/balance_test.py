#!/usr/bin/env python3
"""The balance checker on small sweeps made up here, and the sweep driver's --jobs on the real content."""

import os
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "sim"))

import balance  # noqa: E402

HEADER = "level,enemyPower,battleValue,heroes,wins,runs,avgStars,avgTime,survivalRate,hurt,minStars\n"


def sweep(chapters=3, runs=5, hurt=lambda level: 0.5 + 0.002 * level, stars=lambda level: 2 if level % 3 == 0 or level % 20 == 0 else 3,
          wins=lambda level: 5):
    """A whole sweep of `chapters` chapters, bosses taking 40 % more; by default every third level and
    every boss falls short of 3 stars in some run (about 2/3 of the levels perfect)."""
    lines = [HEADER]
    for level in range(1, chapters * 20 + 1):
        h = hurt(level) * (1.4 if level % 20 == 0 else 1.0)
        s = stars(level)
        w = wins(level)
        lines.append("%d,1000,900,5,%d,%d,%.2f,40.0,0.90,%.3f,%d\n" % (level, w, runs, s, h, s if w == runs else -1))
    return balance.parse_csv("".join(lines))


def weak(rate_in_chapter):
    lines = [HEADER]
    for level in range(1, 25 * 20 + 1, 10):
        chapter = (level - 1) // 20 + 1
        lines.append("%d,1000,900,5,%d,4,2.00,40.0,0.50,1.000,-1\n" % (level, rate_in_chapter(chapter)))
    return balance.parse_csv("".join(lines))


def misses(designed, weak_rows=None, sampled=False):
    report = balance.check(designed, weak_rows, balance.load_targets(), sampled)
    return [line for line in report.lines if line.startswith("MISS")]


class Checker(unittest.TestCase):
    def test_a_sound_sweep_holds_every_target(self):
        self.assertEqual(misses(sweep(), weak(lambda c: 1 if c >= 9 else 4)), [])

    def test_each_miss_names_the_level_or_chapter(self):
        cases = [
            # (what breaks, sweep, weak sweep, target, where)
            ("a level lost in every run", sweep(wins=lambda l: 0 if l == 27 else 5), None,
             "noLevelLostInEveryRun", "level 27 "),
            ("a saw-tooth by position", sweep(hurt=lambda l: 0.3 if (l - 1) % 20 + 1 in (4, 8, 12, 16) else 0.6), None,
             "hurtByPositionRises", "position 4 "),
            ("a chapter opening easier", sweep(hurt=lambda l: 0.3 if 41 <= l <= 45 else 0.6), None,
             "chapterStartNotEasier", "level 41 (chapter 3)"),
            ("a boss easier than its chapter", sweep(hurt=lambda l: 0.2 if l == 40 else 0.6), None,
             "hurtRisesToTheBoss", "level 40 (boss of chapter 2)"),
            ("no boss short of three stars", sweep(stars=lambda l: 2 if l % 3 == 0 and l % 20 else 3), None,
             "bossesShortOfThreeStarsShare", "level 20, 40, 60"),
            ("a weaker player who never falls behind", sweep(), weak(lambda c: 4),
             "weakPlayerFallsBehind", "chapter 8-20"),
        ]
        for what, designed, weak_rows, target, where in cases:
            with self.subTest(what):
                found = [m for m in misses(designed, weak_rows) if target in m]
                self.assertTrue(found, "%s: no %s miss in %s" % (what, target, misses(designed, weak_rows)))
                self.assertIn(where, " ".join(found))

    def test_too_many_perfect_levels_miss_the_star_band(self):
        found = misses(sweep(stars=lambda l: 3))
        self.assertTrue(any("threeStarsEveryRunShare" in m and "100.0%" in m for m in found), found)


@unittest.skipUnless(os.environ.get("FK_SIM"), "FK_SIM names the frostknight-sim program")
class SweepDriver(unittest.TestCase):
    def run_sim(self, *args):
        done = subprocess.run([os.environ["FK_SIM"], "--campaign", "--csv", "--from", "3", "--every", "97", *args],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        return done.stdout

    def test_worker_processes_give_the_output_of_one(self):
        one = self.run_sim("--runs", "2")
        self.assertEqual(len(one.splitlines()), 1 + 11)
        for jobs in ("2", "5", "64"):
            with self.subTest(jobs=jobs):
                self.assertEqual(self.run_sim("--runs", "2", "--jobs", jobs), one)

    def test_a_level_does_not_depend_on_the_levels_swept_before_it(self):
        alone = subprocess.run([os.environ["FK_SIM"], "--campaign", "--csv", "--from", "391", "--to", "391"],
                               stdout=subprocess.PIPE, check=True).stdout.splitlines()[1]
        swept = [l for l in self.run_sim().splitlines() if l.startswith(b"391,")]
        self.assertEqual(swept, [alone])


if __name__ == "__main__":
    unittest.main()
