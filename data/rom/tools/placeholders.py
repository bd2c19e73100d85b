#!/usr/bin/env python3
"""Draws placeholders over the ROM pictures that have no artwork yet.

A picture is a placeholder when all its dots are off or when its first comment says it is one;
drawn pictures are never touched. Run it from anywhere: python3 data/rom/tools/placeholders.py
"""
import pathlib
import sys

MARK = "// Placeholder: no artwork yet."

# 3 x 4 hexadecimal digits, small enough for two rows of two inside a 12 x 12 box.
DIGITS = {
    "0": ["###", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", "###"],
    "2": ["##.", "..#", ".#.", "###"],
    "3": ["###", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#"],
    "5": ["###", "##.", "..#", "##."],
    "6": ["#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#."],
    "8": ["###", ".#.", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#"],
    "A": [".#.", "#.#", "###", "#.#"],
    "B": ["##.", "###", "#.#", "##."],
    "C": ["###", "#..", "#..", "###"],
    "D": ["##.", "#.#", "#.#", "##."],
    "E": ["###", "##.", "#..", "###"],
    "F": ["###", "#..", "##.", "#.."],
}


def gaiji_rows(code):
    grid = [["."] * 12 for _ in range(12)]
    for i in range(12):
        grid[0][i] = grid[11][i] = grid[i][0] = grid[i][11] = "#"
    text = "%04X" % code
    for n, ch in enumerate(text):
        top = 2 if n < 2 else 7
        left = 2 if n % 2 == 0 else 7
        for y, line in enumerate(DIGITS[ch]):
            for x, dot in enumerate(line):
                grid[top + y][left + x] = dot
    return ["".join(r) for r in grid]


def image_rows(width, height):
    grid = [["."] * width for _ in range(height)]
    if height == 1:
        for x in range(0, width, 2):
            grid[0][x] = "#"
        return ["".join(r) for r in grid]
    for x in range(width):
        grid[0][x] = grid[height - 1][x] = "#"
    for y in range(height):
        grid[y][0] = grid[y][width - 1] = "#"
    # The diagonal from the top left corner to the bottom right one.
    steps = max(width, height) - 1
    for i in range(steps + 1):
        x = round(i * (width - 1) / steps)
        y = round(i * (height - 1) / steps)
        grid[y][x] = "#"
    return ["".join(r) for r in grid]


def redraw(path):
    lines = path.read_text().splitlines()
    comments = [l for l in lines if l.startswith("//")]
    header = [l for l in lines if l and not l.startswith("//") and not set(l) <= set("#.")]
    rows = [l for l in lines if l and set(l) <= set("#.")]
    blank = all(set(r) == {"."} for r in rows)
    marked = bool(comments) and comments[0] == MARK
    if not (blank or marked):
        return False
    fields = dict(h.split(None, 1) for h in header)
    if "code" in fields:
        new_rows = gaiji_rows(int(fields["code"], 16))
    else:
        new_rows = image_rows(int(fields["width"]), int(fields["height"]))
    path.write_text("\n".join([MARK] + header + new_rows) + "\n")
    return True


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    count = 0
    for folder in ("mmp", "gaiji"):
        for path in sorted((root / folder).glob("*.txt")):
            count += redraw(path)
    print("%d placeholders drawn" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
