#!/usr/bin/python3
"""Charts of a campaign sweep (frostknight-sim --campaign --csv) as PNG files.

    /usr/bin/python3 tools/sim/plot.py --designed SWEEP.csv [--weak WEAK.csv] --out DIR

Writes into DIR:
  power.png     enemy power of every level and the battle value of the designed formation, log scale
  ratio.png     enemy power / battle value, and the hurt (damage taken / the formation's whole life)
  stars.png     stars per level: the mean over the runs and the fewest of any run (-1: a lost run)
  winrate.png   share of battles won per chapter, the designed and the weaker player
Thin grey lines mark the chapters (20 levels each); the chapter numbers run along the bottom.
Needs Debian's python3-matplotlib (scripts/setup installs it).
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import matplotlib  # noqa: E402

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import balance  # noqa: E402

WIDTH, HEIGHT, DPI = 10.0, 3.0, 80


def chapters(ax, rows, label=True):
    last = max(r.level for r in rows)
    for c in range(1, (last - 1) // 20 + 2):
        ax.axvline((c - 1) * 20 + 0.5, color="#dddddd", linewidth=0.6, zorder=0)
    ticks = [(c - 1) * 20 + 10 for c in range(1, (last - 1) // 20 + 2) if c == 1 or c % 5 == 0]
    ax.set_xticks(ticks)
    ax.set_xticklabels(["ch %d" % ((t - 10) // 20 + 1) for t in ticks] if label else [])
    ax.set_xlim(0, last + 1)


def figure(rows_count=1):
    fig, axes = plt.subplots(rows_count, 1, figsize=(WIDTH, HEIGHT * rows_count), dpi=DPI, squeeze=False)
    return fig, [a[0] for a in axes]


def save(fig, out, name):
    fig.tight_layout()
    path = os.path.join(out, name)
    fig.savefig(path)
    plt.close(fig)
    return path


def plot_power(rows, out):
    fig, (ax,) = figure()
    levels = [r.level for r in rows]
    ax.semilogy(levels, [r.power for r in rows], color="#c0392b", linewidth=0.9, label="enemy power")
    ax.semilogy(levels, [r.value for r in rows], color="#2c6fbb", linewidth=0.9, label="formation battle value")
    chapters(ax, rows)
    ax.set_ylabel("power (log)")
    ax.set_title("Enemy power and the designed formation's battle value per level")
    ax.legend(loc="lower right", fontsize=8)
    return save(fig, out, "power.png")


def plot_ratio(rows, weak, out, line=None):
    fig, (top, bottom) = figure(2)
    levels = [r.level for r in rows]
    top.plot(levels, [r.ratio for r in rows], color="#7d3c98", linewidth=0.8)
    top.scatter([r.level for r in rows if r.boss], [r.ratio for r in rows if r.boss], s=8, color="#7d3c98", zorder=3,
                label="boss levels")
    top.axhline(1.0, color="#999999", linewidth=0.6)
    chapters(top, rows, label=False)
    top.set_ylabel("power / value")
    top.set_title("Enemy power / battle value (above) and hurt: damage taken / the formation's life (below)")
    top.legend(loc="lower right", fontsize=8)
    bottom.plot(levels, [r.hurt for r in rows], color="#d35400", linewidth=0.8, label="hurt, designed player")
    bottom.scatter([r.level for r in rows if r.boss], [r.hurt for r in rows if r.boss], s=8, color="#d35400", zorder=3)
    if line:
        xs = [(c - 1) * 20 + 10 for c, _ in line]
        bottom.plot(xs, [h for _, h in line], color="#555555", linewidth=0.8, linestyle="--",
                    label="calibration aim (ordinary levels)")
    chapters(bottom, rows)
    bottom.set_ylabel("hurt")
    bottom.legend(loc="upper left", fontsize=8)
    return save(fig, out, "ratio.png")


def plot_stars(rows, out):
    fig, (ax,) = figure()
    levels = [r.level for r in rows]
    ax.plot(levels, [r.avg_stars for r in rows], color="#2c6fbb", linewidth=0.7, label="mean over the runs")
    ax.scatter(levels, [r.min_stars for r in rows], s=3, color="#c0392b", label="fewest of any run (-1 lost)", zorder=3)
    chapters(ax, rows)
    ax.set_ylim(-1.3, 3.3)
    ax.set_yticks([-1, 0, 1, 2, 3])
    ax.set_ylabel("stars")
    runs = max(r.runs for r in rows)
    perfect = sum(1 for r in rows if r.min_stars == 3) / len(rows)
    ax.set_title("Stars per level, designed player, %d runs a level: %.0f%% of levels three stars in every run"
                 % (runs, 100 * perfect))
    ax.legend(loc="lower left", fontsize=8)
    return save(fig, out, "stars.png")


def plot_winrate(rows, weak, out, targets=None):
    fig, (ax,) = figure()
    for data, colour, name in ((rows, "#2c6fbb", "designed player"), (weak, "#c0392b", "weaker player")):
        if not data:
            continue
        rates = balance.chapter_win_rates(data)
        ax.plot(list(rates), [100 * v for v in rates.values()], marker="o", markersize=3, linewidth=1, color=colour,
                label=name)
    ax.axhline(50, color="#999999", linewidth=0.6)
    if targets:
        lo, hi = targets["weak"]["chapters"]
        ax.axvspan(lo - 0.5, hi + 0.5, color="#f5cba7", alpha=0.35, zorder=0,
                   label="weaker player falls below %.0f%% here" % (100 * targets["weak"]["winRateBelow"]))
    ax.set_xlim(0.5, max(r.chapter for r in rows) + 0.5)
    ax.set_ylim(-3, 103)
    ax.set_xlabel("chapter")
    ax.set_ylabel("battles won (%)")
    ax.set_title("Win rate per chapter")
    ax.legend(loc="center right", fontsize=8)
    return save(fig, out, "winrate.png")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--designed", required=True, help="CSV of the designed player's sweep")
    ap.add_argument("--weak", help="CSV of the weaker player's sweep")
    ap.add_argument("--out", required=True, help="folder for the PNG files")
    args = ap.parse_args()
    rows = balance.load_csv(args.designed)
    weak = balance.load_csv(args.weak) if args.weak else None
    targets = balance.load_targets()
    os.makedirs(args.out, exist_ok=True)
    for path in (plot_power(rows, args.out), plot_ratio(rows, weak, args.out, targets["calibration"]["hurtLine"]),
                 plot_stars(rows, args.out), plot_winrate(rows, weak, args.out, targets)):
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
