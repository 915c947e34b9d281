#!/usr/bin/env python3
"""The 8086 instruction counts docs/performance.md states are count_8086's.

    check_documented_counts.py COUNT_8086 DOCUMENT

Runs count_8086 (exact counts: the emulated 8086 repeats them to the
instruction) and fails, naming the row, when a figure the document's table
states differs from the count, or a count passes the row's "at most".
"""
import re
import subprocess
import sys

# The document's row, the program, and the start of count_8086's line.
ROWS = [
    ("8086: instructions per driver, acyclic chain", "CENSUS.COM", "acyclic chain, 1,000 -> 10,000 drivers"),
    ("8086: per driver, chain looping back to its first driver", "CENSUS.COM", "looping back to the first"),
    ("8086: per driver, looping back, worst case", "CENSUS.COM", "looping back, worst case"),
    ("8086: a whole run with no driver on the vector", "CENSUS.COM", "a run with no driver on the vector"),
    ("8086: `KVRLIST.COM`, instructions per listed driver", "KVRLIST.COM", "per driver listed"),
    ("8086: `KVRLIST.COM`, per arena block walked", "KVRLIST.COM", "per arena block walked"),
    ("8086: `KVRLIST.COM`, a listing with no driver on the vector", "KVRLIST.COM", "a listing with no driver"),
]

NUMBER = r"\d[\d,]*(?:\.\d+)?"


def number(text):
    return float(text.replace(",", ""))


def counts(output):
    """{(program, line): figure} from count_8086's output."""
    found = {}
    program = None
    for line in output.splitlines():
        heading = re.match(r"Instructions.*?(\w+\.COM) \(\d+ bytes\)", line)
        if heading:
            program = heading.group(1)
            continue
        figure = re.match(r"\s+(.*?):\s+(" + NUMBER + ")", line)
        if figure and program:
            found[(program, figure.group(1))] = number(figure.group(2))
    return found


def main():
    count_8086, document = sys.argv[1], sys.argv[2]
    run = subprocess.run([count_8086], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"count_8086 failed: {run.stderr.strip()}")
        return 1
    measured = counts(run.stdout)
    rows = [line for line in open(document, encoding="utf-8") if line.startswith("| 8086: ")]
    failures = []
    for label, program, line_start in ROWS:
        row = [r for r in rows if r.startswith("| " + label)]
        if len(row) != 1:
            failures.append(f"{document}: {len(row)} rows begin \"| {label}\", not one")
            continue
        cells = [cell.strip() for cell in row[0].strip().strip("|").split("|")]
        stated = re.match(NUMBER, cells[1])
        figure = [v for (p, text), v in measured.items() if p == program and text.startswith(line_start)]
        if not stated or len(figure) != 1:
            failures.append(f"{label}: no figure in the row or none in count_8086's output\n{run.stdout}")
            continue
        if number(stated.group(0)) != figure[0]:
            failures.append(f"{label}: {document} says {stated.group(0)}, count_8086 counts {figure[0]:g}: "
                            "correct the figure there")
        most = re.search(r"at most (" + NUMBER + ")", cells[2]) if len(cells) > 2 else None
        if most and figure[0] > number(most.group(1)):
            failures.append(f"{label}: {figure[0]:g} is over the {most.group(1)} the row allows")
    for failure in failures:
        print(failure)
    print(f"{len(ROWS)} rows checked, {len(failures)} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
