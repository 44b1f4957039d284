#!/usr/bin/env python3
"""Fits the per-chapter K trim of the content generator to the designed player with simulated sweeps.

    python3 tools/sim/calibrate.py --sim build/release/tools/sim/frostknight-sim [--iterations 4]

Each iteration writes the tables of the current CURVE into a scratch folder, sweeps the whole campaign
with the designed player (tools/sim/profile.json) and moves every chapter's `k_chapter_trim` so that the
damage the heroes take on the chapter's ordinary levels (the sweep's hurt) follows the line
`calibration.hurtLine` of tools/sim/targets.json: (chapter, hurt) points, straight between them. The new trims are written back into
tools/content/generate.py; run the generator and the balance check afterwards.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GENERATOR = os.path.join(ROOT, "tools", "content", "generate.py")
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
sys.path.insert(0, HERE)

import balance  # noqa: E402
import generate  # noqa: E402

TRIM_BLOCK = re.compile(r'("k_chapter_trim": \[\n)(.*?)(\n    \],)', re.S)


def write_trim(trim):
    with open(GENERATOR, encoding="utf-8") as f:
        text = f.read()
    rows = []
    for i in range(0, len(trim), 10):
        rows.append("        " + " ".join("%.3f," % t for t in trim[i:i + 10]))
    new, count = TRIM_BLOCK.subn(lambda m: m.group(1) + "\n".join(rows) + m.group(3), text)
    if count != 1:
        sys.exit("calibrate: no k_chapter_trim block in " + GENERATOR)
    with open(GENERATOR, "w", encoding="utf-8") as f:
        f.write(new)


def scratch_assets(folder):
    """A content folder holding the current generator's tables and links to the rest of assets/."""
    assets = os.path.join(ROOT, "assets")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(assets):
        if name != "GameDatas" and not os.path.exists(os.path.join(folder, name)):
            os.symlink(os.path.join(assets, name), os.path.join(folder, name))
    out = os.path.join(folder, "GameDatas")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    tables, _, _ = generate.generate()
    for name, content in tables.tables.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(content.encode("utf-8"))


def hurt_aim(line, chapter):
    """The hurt the ordinary levels of a chapter aim at: the polyline through (chapter, hurt)."""
    if chapter <= line[0][0]:
        return line[0][1]
    for (a, va), (b, vb) in zip(line, line[1:]):
        if chapter <= b:
            return va + (vb - va) * (chapter - a) / (b - a)
    return line[-1][1]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sim", required=True, help="the frostknight-sim program")
    ap.add_argument("--iterations", type=int, default=4)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--loss-ease", type=float, default=0.01, help="K eased per lost run in the chapter")
    args = ap.parse_args()
    targets = balance.load_targets()
    aim = targets["calibration"]["hurtLine"]
    edge = targets["designed"]["chapterEdgeLevels"]
    with tempfile.TemporaryDirectory(prefix="frostknight-calibrate-") as tmp:
        for it in range(args.iterations):
            scratch_assets(tmp)
            rows = balance.run_sweep(args.sim, os.path.join(HERE, "profile.json"), runs=args.runs, jobs=args.jobs,
                                     assets=tmp)
            trim = list(generate.CURVE["k_chapter_trim"])
            steps = [0.0] * len(trim)
            worst = 0.0
            for c in range(1, len(trim) + 1):
                ordinary = [r for r in rows if r.chapter == c and not r.boss]
                if not ordinary:
                    continue
                hurt = sum(r.hurt for r in ordinary) / len(ordinary)
                goal = hurt_aim(aim, c)
                # A chapter whose first levels would open easier than the previous chapter ended is
                # lifted until they do not (the balance check allows a tenth).
                tail = [r.hurt for r in rows if r.chapter == c - 1 and r.pos > 19 - edge and not r.boss]
                head = [r.hurt for r in ordinary[:edge]]
                if len(tail) == edge and len(head) == edge and sum(head) > 0:
                    goal = max(goal, 0.95 * sum(tail) / edge * hurt / (sum(head) / edge))
                # The hurt grows about three times as fast as K: a third of the miss in K. A run the
                # designed player lost anywhere in the chapter eases it by a further share.
                lost = sum(r.runs - r.wins for r in rows if r.chapter == c)
                steps[c - 1] = (goal / max(hurt, 0.01)) ** (1 / 3) - 1 - args.loss_ease * lost
                worst = max(worst, abs(hurt - goal))
            # A chapter's 19 ordinary levels still wander by a few hundredths: lean on the neighbours.
            for i in range(len(trim)):
                near = [steps[j] for j in (i - 1, i + 1) if 0 <= j < len(trim)]
                step = 0.75 * steps[i] + 0.25 * sum(near) / len(near)
                trim[i] = round(trim[i] * (1 + max(-0.06, min(0.06, step))), 3)
            generate.CURVE["k_chapter_trim"] = trim
            write_trim(trim)
            print("iteration %d: largest chapter miss %.3f hurt; trim %s" % (it + 1, worst, json.dumps(trim)))
            sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
