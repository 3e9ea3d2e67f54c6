#!/usr/bin/env python3
"""Draws docs/cents-chart.svg: how far each note of every built-in tuning lies
from equal temperament, note by note, from Harmovik's own numbers.

    scripts/cents-chart.py                      # builds tools/cents_table in build/chart
    scripts/cents-chart.py --tool PATH          # uses a cents_table built elsewhere
    scripts/cents-chart.py --output FILE.svg

The tuning at A = 440 Hz is drawn; the subtitle says how little the same
tunings at A = 415 Hz differ (their numbers are checked, not drawn).
"""
import argparse
import math
import os
import subprocess
import sys
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Okabe-Ito colours, distinct for colour-blind readers too, and a marker
# shape per series so that the lines can be told apart in grey as well.
SERIES = [
    ("just", "Just intonation (Ren)", "#0072B2", "circle"),
    ("pythagorean", "Pythagorean (Pytagor\u00e6isk)", "#D55E00", "square"),
    ("well-tempered", "Well-tempered (\u201cWohltemperiert\u201d)", "#009E73", "diamond"),
    ("equal", "Equal temperament (Ligesv\u00e6vende)", "#6B6B6B", "triangle"),
]


def build_tool():
    build = os.path.join(ROOT, "build", "chart")
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                    "-DHARMOVIK_GUI=OFF", "-DHARMOVIK_TESTS=OFF", "-DHARMOVIK_BENCHMARKS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "cents_table", "-j4"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "tools", "cents_table")


def read_table(tool):
    out = subprocess.run([tool], check=True, capture_output=True, text=True).stdout
    lines = out.strip().split("\n")
    header = lines[0].split("\t")
    notes = header[2:14]
    cents = {}
    for line in lines[1:]:
        fields = line.split("\t")
        cents[(fields[0], int(fields[1]))] = [float(v) for v in fields[2:14]]
    return notes, cents


def marker(shape, x, y, colour):
    r = 4.5
    if shape == "circle":
        return f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="{colour}"/>'
    if shape == "square":
        return (f'<rect x="{x - r:.1f}" y="{y - r:.1f}" width="{2 * r}" height="{2 * r}" '
                f'fill="{colour}"/>')
    if shape == "diamond":
        d = r * 1.35
        return (f'<path d="M{x:.1f} {y - d:.1f}L{x + d:.1f} {y:.1f}L{x:.1f} {y + d:.1f}'
                f'L{x - d:.1f} {y:.1f}Z" fill="{colour}"/>')
    d = r * 1.25
    return (f'<path d="M{x:.1f} {y - d:.1f}L{x + d:.1f} {y + d * 0.8:.1f}'
            f'L{x - d:.1f} {y + d * 0.8:.1f}Z" fill="{colour}"/>')


def draw(notes, cents):
    width, height = 860, 500
    left, right, top, bottom = 70, 250, 70, 60
    plot_w, plot_h = width - left - right, height - top - bottom
    values = [v for key, _, _, _ in SERIES for v in cents[(key, 440)]]
    low = 5 * math.floor(min(values) / 5)
    high = 5 * math.ceil(max(values) / 5)
    spread_415 = max(abs(a - b) for key, _, _, _ in SERIES
                     for a, b in zip(cents[(key, 440)], cents[(key, 415)]))

    def x_of(i):
        return left + plot_w * (i + 0.5) / len(notes)

    def y_of(v):
        return top + plot_h * (high - v) / (high - low)

    svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, Verdana, sans-serif">',
           f'<rect width="{width}" height="{height}" fill="#ffffff"/>',
           f'<text x="{left}" y="30" font-size="19" font-weight="bold" fill="#1a1a1a">'
           'Cents from equal temperament, note by note, at A = 440 Hz</text>',
           f'<text x="{left}" y="52" font-size="13" fill="#444444">'
           f'At A = 415 Hz the same tunings differ from these by at most '
           f'{spread_415:.1f} cents (rounding to tenths of a hertz).</text>']
    # Grid, the zero line and the y axis.
    for v in range(low, high + 1, 5):
        y = y_of(v)
        colour, stroke = ("#1a1a1a", 1.4) if v == 0 else ("#dddddd", 1)
        svg.append(f'<line x1="{left}" y1="{y:.1f}" x2="{left + plot_w}" y2="{y:.1f}" '
                   f'stroke="{colour}" stroke-width="{stroke}"/>')
        label = f"{v:+d}" if v else "0"
        svg.append(f'<text x="{left - 8}" y="{y + 4:.1f}" font-size="12" text-anchor="end" '
                   f'fill="#333333">{label}</text>')
    svg.append(f'<text transform="translate(22 {top + plot_h / 2:.1f}) rotate(-90)" '
               'font-size="13" text-anchor="middle" fill="#333333">'
               'cents from equal temperament</text>')
    # Notes along the x axis.
    for i, note in enumerate(notes):
        svg.append(f'<text x="{x_of(i):.1f}" y="{top + plot_h + 20}" font-size="12" '
                   f'text-anchor="middle" fill="#333333">{escape(note)}</text>')
    svg.append(f'<text x="{left + plot_w / 2:.1f}" y="{height - 14}" font-size="13" '
               'text-anchor="middle" fill="#333333">note of the middle octave</text>')
    svg.append(f'<rect x="{left}" y="{top}" width="{plot_w}" height="{plot_h}" fill="none" '
               'stroke="#999999" stroke-width="1"/>')
    # The series, equal temperament last so that it lies on top of the zero line.
    for key, label, colour, shape in reversed(SERIES):
        points = [(x_of(i), y_of(v)) for i, v in enumerate(cents[(key, 440)])]
        path = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
        svg.append(f'<polyline points="{path}" fill="none" stroke="{colour}" '
                   'stroke-width="2.2" stroke-linejoin="round"/>')
        svg.extend(marker(shape, x, y, colour) for x, y in points)
    # Legend.
    lx, ly = left + plot_w + 22, top + 10
    for n, (key, label, colour, shape) in enumerate(SERIES):
        y = ly + 38 * n
        svg.append(f'<line x1="{lx}" y1="{y}" x2="{lx + 28}" y2="{y}" stroke="{colour}" '
                   'stroke-width="2.2"/>')
        svg.append(marker(shape, lx + 14, y, colour))
        words = label.split(" (")
        svg.append(f'<text x="{lx + 36}" y="{y - 2}" font-size="12.5" fill="#1a1a1a">'
                   f'{escape(words[0])}</text>')
        svg.append(f'<text x="{lx + 36}" y="{y + 12}" font-size="11" fill="#555555">'
                   f'({escape(words[1])}</text>')
    svg.append("</svg>")
    return "\n".join(svg) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", help="a built cents_table (default: build one in build/chart)")
    parser.add_argument("--output", default=os.path.join(ROOT, "docs", "cents-chart.svg"))
    args = parser.parse_args()
    tool = args.tool or build_tool()
    notes, cents = read_table(tool)
    missing = [key for key, _, _, _ in SERIES for a in (440, 415) if (key, a) not in cents]
    if missing:
        sys.exit(f"cents_table gave no line for {missing}")
    with open(args.output, "w", encoding="utf-8") as out:
        out.write(draw(notes, cents))
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
