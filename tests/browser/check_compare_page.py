#!/usr/bin/python3
"""The comparison's pages in headless Chromium.

    check_compare_page.py CENSUS_REPORT CHROMIUM IMAGES OUT

IMAGES is the folder compare_page_images wrote (an image before and one
after for each case, compare.json).  For each case census-report --html --compare
writes OUT/compare-N.html; Chromium opens it from the file.  A page passes
when it is one self-contained HTML5 document (check_page.py's rules), Chromium
logs no console message for it, its DOM holds a row per pair with the
case's changes in order (each side's box where the pair has that side), the
line of a verdict on a link (added, cut, unhooked, hidden, mended) drawn as a
row right under the handler after whose link it is, or above the first row
for the vector's, a list item per verdict line of the case's kinds, the
verdicts before the table, and its screenshot is not blank.  Exit status 77 when CHROMIUM is not there.
"""
import html.parser
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_page import browser, contrast, screenshot_problems, source_problems  # noqa: E402


class Rows(html.parser.HTMLParser):
    """The table's rows, each its class, data and the boxes in it, and the verdict's items."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []
        self.items = []
        self.items_before_table = True

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "tr":
            self.rows.append({"class": attributes.get("class", "").split(), "data": attributes, "boxes": []})
        elif tag == "td" and self.rows:
            self.rows[-1]["boxes"].append({"cell": attributes.get("class", "").split(), "handler": None})
        elif tag == "div" and "handler" in attributes.get("class", "").split() and self.rows:
            self.rows[-1]["boxes"][-1]["handler"] = attributes.get("data-address")
        elif tag == "li" and "data-kind" in attributes:
            self.items.append(attributes["data-kind"])
            self.items_before_table = self.items_before_table and not self.rows


def style_problems(page_text):
    """Every text colour of the page's style sheet at least 4.5:1 on each of its backgrounds, and the print rules."""
    style = re.search(r"<style>(.*?)</style>", page_text, re.S).group(1)
    inks = set(re.findall(r"(?<![-\w])color:(#[0-9a-fA-F]{6})", style))
    grounds = set(re.findall(r"background:(#[0-9a-fA-F]{6})", style)) | {"#ffffff"}
    problems = [f"style: text in {ink} on {ground}: {contrast(ink, ground):.2f}:1"
                for ink in sorted(inks) for ground in sorted(grounds) if contrast(ink, ground) < 4.5]
    printed = style[style.find("@media print{"):]
    problems += [f"style: the print style sheet lacks {rule}"
                 for rule in ("print-color-adjust:exact", "break-inside:avoid") if rule not in printed]
    return problems


def check_case(report, chromium, images, out, number, case):
    problems = []
    page_file = os.path.abspath(os.path.join(out, f"compare-{number}.html"))
    png_file = os.path.abspath(os.path.join(out, f"compare-{number}.png"))
    result = subprocess.run([report, "--html", "--compare", case["before"], case["after"]], cwd=images,
                            capture_output=True, timeout=120)
    if result.returncode != 0 or result.stderr:
        problems.append(f"census-report --html --compare: status {result.returncode}, {result.stderr!r}")
    with open(page_file, "wb") as written:
        written.write(result.stdout)
    problems += source_problems(result.stdout.decode("utf-8"))
    problems += style_problems(result.stdout.decode("utf-8"))

    dumped = browser(chromium, "--dump-dom", "file://" + page_file)
    if dumped.returncode != 0:
        problems.append(f"chromium --dump-dom: status {dumped.returncode}")
    problems += [f"console: {line}" for line in dumped.stderr.splitlines() if "CONSOLE" in line]
    dom = Rows()
    dom.feed(dumped.stdout)
    pairs = [row for row in dom.rows if "pair" in row["class"]]
    changes = [row["data"].get("data-change") for row in pairs]
    if changes != case["changes"]:
        problems.append(f"the rows' changes are {changes}, not {case['changes']}")
    for row in pairs:
        sides = {box["cell"][-1]: box["handler"] for box in row["boxes"] if "side" in box["cell"]}
        change = row["data"].get("data-change")
        wanted = {"kept": (True, True), "units": (True, True), "added": (False, True), "gone": (True, False)}
        if change in wanted and (bool(sides.get("before")), bool(sides.get("after"))) != wanted[change]:
            problems.append(f"a {change} row shows the boxes {sides}")
    for k, row in enumerate(dom.rows):
        kind = row["data"].get("data-kind")
        if "mark" not in row["class"] or kind not in ("added", "cut", "unhooked", "hidden", "mended"):
            continue
        above = dom.rows[k - 1] if k > 0 else None
        while above is not None and "mark" in above["class"]:
            k -= 1
            above = dom.rows[k - 1] if k > 0 else None
        if above is None or "pair" not in above["class"]:
            continue  # the vector's link: above the first pair
        if not [box for box in above["boxes"] if box["handler"] and "after" in box["cell"]]:
            problems.append(f"the {kind} line stands under no handler after")
    if dom.items != case["verdict"]:
        problems.append(f"the verdict lists {dom.items}, not {case['verdict']}")
    if not dom.items_before_table:
        problems.append("the verdict stands after the table, not first")

    problems += screenshot_problems(chromium, "file://" + page_file, png_file, "1000,800")
    return [f"{case['name']}: {problem}" for problem in problems]


def main(arguments):
    report, chromium, images, out = arguments
    report = os.path.abspath(report)
    if not os.path.exists(chromium):
        print(f"{chromium} is not installed: no browser to open the pages in")
        return 77
    with open(os.path.join(images, "compare.json"), encoding="utf-8") as manifest:
        cases = json.load(manifest)
    os.makedirs(out, exist_ok=True)
    problems = []
    for number, case in enumerate(cases):
        problems += check_case(report, chromium, images, out, number, case)
    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems:
        print(f"{len(cases)} comparison pages as their cases say")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
