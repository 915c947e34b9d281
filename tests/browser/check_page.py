#!/usr/bin/python3
"""One report page in headless Chromium.

    check_page.py CENSUS_REPORT CHROMIUM IMAGES PAGE OUT

IMAGES is the folder page_images wrote (with pages.json); PAGE one of its
pages.  census-report --html over the page's images writes OUT/PAGE.html;
Chromium opens it from the file, as one opens it from a floppy.  The page
passes when it is one self-contained HTML5 document (nothing fetched, no
script), Chromium logs no console message for it, its DOM holds one SVG per
image with a box per handler drawn, in chain order, each carrying its
address (the handlers beyond a near miss dashed, a note of the handlers not
drawn), the end box with the reason pages.json gives, and its screenshot
(OUT/PAGE.png) is not blank.  Exit status 77 when CHROMIUM is not there.
"""
import html.parser
import json
import os
import subprocess
import sys

from PIL import Image

DRAWN = 240  # the view's bound of boxes per list


class Dom(html.parser.HTMLParser):
    """The page's SVG pictures: per picture, its boxes in document order."""

    VOID = {"meta", "br", "img", "link", "input", "hr", "wbr", "source", "col", "area", "base", "embed", "param", "track"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.pictures = []
        self.open = []
        self.problems = []
        self.tags = set()

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        attributes = dict(attrs)
        for name, value in attrs:
            if name in ("src", "href") or (value and ("http:" in value or "https:" in value) and name != "xmlns"):
                self.problems.append(f"<{tag}> refers elsewhere: {name}={value}")
        if tag == "svg":
            self.pictures.append([])
        if tag == "g" and self.pictures:
            self.pictures[-1].append(attributes)
        if tag not in self.VOID and not tag.endswith("/"):
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.tags.add(tag)
        if tag == "g" and self.pictures:
            self.pictures[-1].append(dict(attrs))

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        if not self.open or self.open[-1] != tag:
            self.problems.append(f"</{tag}> closes <{self.open[-1] if self.open else 'nothing'}>")
            return
        self.open.pop()


def parse(text):
    dom = Dom()
    dom.feed(text)
    dom.close()
    return dom


def browser(chromium, *arguments):
    sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
    return subprocess.run([chromium, *sandbox, "--enable-logging=stderr", "--v=0", *arguments],
                          capture_output=True, text=True, timeout=120)


def source_problems(text):
    """What keeps the page's text from being one self-contained HTML5 document."""
    problems = []
    if not text.startswith("<!DOCTYPE html>\n<html lang=\"en\">"):
        problems.append("the page does not begin as an HTML5 document")
    source = parse(text)
    problems += [f"page: {problem}" for problem in source.problems]
    if source.open:
        problems.append(f"page: elements left open: {source.open}")
    for tag in ("script", "link", "iframe", "img", "object"):
        if tag in source.tags:
            problems.append(f"page: holds <{tag}>")
    return problems


def screenshot_problems(chromium, url, png_file, size):
    """The page's screenshot taken into png_file, and whether it is blank."""
    shot = browser(chromium, "--hide-scrollbars", f"--window-size={size}", f"--screenshot={png_file}", url)
    if shot.returncode != 0 or not os.path.exists(png_file):
        return [f"chromium --screenshot: status {shot.returncode}"]
    with Image.open(png_file) as picture:
        colours = picture.convert("RGB").getcolors(maxcolors=1 << 20) or []
    if len(colours) < 8 or max(count for count, _ in colours) > 0.98 * sum(count for count, _ in colours):
        return [f"the screenshot {png_file} is blank ({len(colours)} colours)"]
    return []


def check_picture(boxes, image, problems, where):
    def having(kind):
        return [box for box in boxes if kind in box.get("class", "").split()]

    handlers = [box for box in having("handler") if "beyond" not in box["class"].split()]
    beyond = having("beyond")
    for got, placed, what in ((handlers, image["counted"], "counted"), (beyond, image["beyond"], "beyond")):
        addresses = [box.get("data-address") for box in got]
        if addresses != placed[:DRAWN]:
            problems.append(f"{where}: the {what} boxes hold {addresses[:6]}..., not {placed[:6]}... "
                            f"({len(addresses)} boxes, {len(placed)} placed)")
        positions = [int(box.get("data-position", -1)) for box in got]
        if positions != list(range(len(got))):
            problems.append(f"{where}: the {what} boxes are not in chain order")
    more = [int(box.get("data-count", 0)) for box in having("more")]
    wanted_more = [n - DRAWN for n in (len(image["counted"]), len(image["beyond"])) if n > DRAWN]
    if more != wanted_more:
        problems.append(f"{where}: the notes of handlers not drawn say {more}, not {wanted_more}")
    ends = [box.get("data-reason") for box in having("end")]
    if not ends or ends[0] != image["end"]:
        problems.append(f"{where}: the end box says {ends}, not {image['end']}")


def main(arguments):
    report, chromium, images, page, out = arguments
    report = os.path.abspath(report)
    if not os.path.exists(chromium):
        print(f"{chromium} is not installed: no browser to open the pages in")
        return 77
    with open(os.path.join(images, "pages.json"), encoding="utf-8") as manifest:
        shown = json.load(manifest)[page]
    os.makedirs(out, exist_ok=True)
    page_file = os.path.abspath(os.path.join(out, page + ".html"))
    png_file = os.path.abspath(os.path.join(out, page + ".png"))
    result = subprocess.run([report, "--html"] + [image["file"] for image in shown], cwd=images,
                            capture_output=True, timeout=120)
    problems = []
    if result.returncode != 0 or result.stderr:
        problems.append(f"census-report --html: status {result.returncode}, {result.stderr.decode(errors='replace')}")
    with open(page_file, "wb") as written:
        written.write(result.stdout)
    text = result.stdout.decode("utf-8")  # a page that is no UTF-8 fails here

    problems += source_problems(text)

    url = "file://" + page_file
    dumped = browser(chromium, "--dump-dom", url)
    console = [line for line in dumped.stderr.splitlines() if "CONSOLE" in line]
    if dumped.returncode != 0:
        problems.append(f"chromium --dump-dom: status {dumped.returncode}")
    problems += [f"console: {line}" for line in console]
    dom = parse(dumped.stdout)
    if len(dom.pictures) != len(shown):
        problems.append(f"the DOM holds {len(dom.pictures)} SVG pictures for {len(shown)} images")
    for number, (boxes, image) in enumerate(zip(dom.pictures, shown)):
        check_picture(boxes, image, problems, f"image {number} ({image['file']})")

    problems += screenshot_problems(chromium, url, png_file, "1100,1400")

    for problem in problems:
        print(f"{page}: {problem}", file=sys.stderr)
    if not problems:
        print(f"{page}: {len(shown)} images, {sum(len(i['counted']) for i in shown)} handlers; {png_file}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
