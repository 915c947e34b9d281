#!/usr/bin/python3
"""One report page in headless Chromium.

    check_page.py CENSUS_REPORT CHROMIUM IMAGES PAGE OUT

IMAGES is the folder page_images wrote (with pages.json); PAGE one of its
pages.  census-report --html over the page's images writes OUT/PAGE.html;
Chromium opens it from the file, as one opens it from a floppy.  The page
passes when it is one self-contained HTML5 document (nothing fetched, no
script, every link a fragment of the page that names an element of it),
Chromium logs no console message for it, and its DOM holds:
  - an index with a row per image, linked to the image's section; an image
    that cannot be read, or is refused, a section with the reason;
  - per image read: the answer block's text as pages.json gives it, its
    end as census-report's text listing gives it and the table's the same; a box
    per handler drawn, in chain order, each carrying its address (the
    handlers beyond a near miss dashed, a note of the handlers not drawn),
    the end box with the reason pages.json gives, the rows of boxes' SVGs
    meeting edge to edge; each box and a tick per drawn handler
    linked to the table row of its address (a handler in the HMA on a band
    of the HMA, one read 1 MiB lower marked wrapped in its row); loop
    arrows that cross no box
    and end on the box they return to;
  - every SVG label at least 4.5:1 against what it is drawn on, and every
    colour the style sheet gives text at least 4.5:1 against every
    background it gives; a letter for each owner kind in the boxes;
  - the print style sheet's rules;
and its screenshot (OUT/PAGE.png) is not blank; where pages.json names a
small block, a copy of the page with that block's band in a colour of its
own shows it at least 4 pixels wide.  The typical and the many pages are
printed to PDF (OUT/PAGE.pdf), the many one to at most 60 pages.  Exit
status 77 when CHROMIUM is not there.
"""
import html.parser
import json
import os
import re
import subprocess
import sys

from PIL import Image

DRAWN = 240  # the view's bound of boxes per list
MOST_PRINTED_PAGES = 60


class Dom(html.parser.HTMLParser):
    """The page's elements as a tree of (tag, attributes, children, text)."""

    VOID = {"meta", "br", "img", "link", "input", "hr", "wbr", "source", "col", "area", "base", "embed", "param", "track"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#root", {}, None)
        self.at = self.root
        self.problems = []
        self.tags = set()
        self.ids = set()
        self.links = []

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        attributes = dict(attrs)
        for name, value in attrs:
            if name in ("src", "href") and not (name == "href" and value and value.startswith("#")):
                self.problems.append(f"<{tag}> refers elsewhere: {name}={value}")
            elif value and ("http:" in value or "https:" in value) and name != "xmlns":
                self.problems.append(f"<{tag}> refers elsewhere: {name}={value}")
            if name == "href":
                self.links.append(value[1:])
            if name == "id":
                self.ids.add(value)
        element = Element(tag, attributes, self.at)
        self.at.children.append(element)
        if tag not in self.VOID:
            self.at = element

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in self.VOID:
            self.at = self.at.parent

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        if self.at.tag != tag:
            self.problems.append(f"</{tag}> closes <{self.at.tag}>")
            return
        self.at = self.at.parent

    def handle_data(self, data):
        self.at.children.append(data)


class Element:
    def __init__(self, tag, attributes, parent):
        self.tag, self.attributes, self.parent, self.children = tag, attributes, parent, []

    def classes(self):
        return self.attributes.get("class", "").split()

    def all(self, tag=None, cls=None):
        """The elements under this one, in document order."""
        for child in self.children:
            if isinstance(child, Element):
                if (tag is None or child.tag == tag) and (cls is None or cls in child.classes()):
                    yield child
                yield from child.all(tag, cls)

    def text(self, marks=False):
        parts = []
        for child in self.children:
            if isinstance(child, str):
                parts.append(child)
            elif child.tag == "mark" and marks:
                parts.append("[" + child.text() + "]")
            elif child.tag != "title":
                parts.append(child.text(marks))
        return "".join(parts)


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
    if source.at is not source.root:
        problems.append(f"page: <{source.at.tag}> left open")
    for tag in ("script", "link", "iframe", "img", "object"):
        if tag in source.tags:
            problems.append(f"page: holds <{tag}>")
    problems += [f"page: a link to #{target}, which no element is" for target in source.links
                 if target not in source.ids]
    return problems


def screenshot(chromium, url, png_file, size="1100,1400"):
    shot = browser(chromium, "--hide-scrollbars", f"--window-size={size}", f"--screenshot={png_file}", url)
    if shot.returncode != 0 or not os.path.exists(png_file):
        return None, [f"chromium --screenshot: status {shot.returncode}"]
    with Image.open(png_file) as picture:
        return picture.convert("RGB"), []


def screenshot_problems(chromium, url, png_file, size):
    """The page's screenshot taken into png_file, and whether it is blank."""
    picture, problems = screenshot(chromium, url, png_file, size)
    return problems if picture is None else blank_problems(picture, png_file)


def blank_problems(picture, png_file):
    colours = picture.getcolors(maxcolors=1 << 20) or []
    if len(colours) < 8 or max(count for count, _ in colours) > 0.98 * sum(count for count, _ in colours):
        return [f"the screenshot {png_file} is blank ({len(colours)} colours)"]
    return []


# Contrast, as WCAG 2 measures it.
def luminance(colour):
    channels = [int(colour[i:i + 2], 16) / 255 for i in (1, 3, 5)]
    channels = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
    return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2]


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def number(value, default=0.0):
    try:
        return float(value)
    except (TypeError, ValueError):
        return default


def box_of(group):
    """The first rectangle of a box's group: (x, y, width, height)."""
    rect = next(group.all("rect"))
    return tuple(number(rect.attributes.get(k)) for k in ("x", "y", "width", "height"))


def pattern_colours(dom):
    """Each SVG pattern's ground, the fill of its first rectangle."""
    return {pattern.attributes["id"]: next(pattern.all("rect")).attributes.get("fill", "#000000")
            for pattern in dom.root.all("pattern")}


def label_problems(dom, where):
    """Every SVG label against the rectangle it is drawn on (the last one,
    in drawing order, that holds its anchor), or the page's white."""
    grounds = pattern_colours(dom)
    problems = []
    for svg in dom.root.all("svg"):
        rects = []
        for element in svg.all():
            if element.tag == "rect":
                fill = element.attributes.get("fill", "#000000")
                match = re.fullmatch(r"url\(#(.+)\)", fill)
                if match:
                    fill = grounds.get(match.group(1))
                if fill and fill.startswith("#"):
                    rects.append((tuple(number(element.attributes.get(k)) for k in ("x", "y", "width", "height")), fill))
            if element.tag not in ("text", "tspan"):
                continue
            fill = element.attributes.get("fill")
            carrier = element.parent
            while fill is None and carrier is not None:
                fill = carrier.attributes.get("fill") if carrier.tag in ("text", "g", "a") else None
                carrier = carrier.parent
            if fill is None:
                problems.append(f"{where}: a label without a colour: {element.text()[:40]!r}")
                continue
            anchor = element if element.tag == "text" else element.parent
            x, y = number(anchor.attributes.get("x")), number(anchor.attributes.get("y"))
            if anchor.attributes.get("text-anchor") == "end":
                x -= 2
            else:
                x += 1 if anchor.attributes.get("text-anchor") != "middle" else 0
            ground = "#ffffff"
            for (rx, ry, rw, rh), colour in rects:
                if rx <= x <= rx + rw and ry <= y - 4 <= ry + rh:
                    ground = colour
            ratio = contrast(fill, ground)
            if ratio < 4.5:
                problems.append(f"{where}: {element.text()[:30]!r} in {fill} on {ground}: {ratio:.2f}:1")
    return problems


def legend_problems(dom):
    """Each owner kind told apart without colour: its own letter and its own pattern's marks."""
    patterns = {p.attributes["id"]: repr([(e.tag, sorted(e.attributes.items())) for e in list(p.all())[1:]
                                          if e.tag != "g"]) for p in dom.root.all("pattern")}
    letters, marks = [], []
    for swatch in dom.root.all("g", "swatch"):
        letters += [t.text() for t in swatch.all("text") if len(t.text()) == 1]
        marks += [patterns.get(r.attributes.get("fill", "")[5:-1]) for r in swatch.all("rect")
                  if r.attributes.get("fill", "").startswith("url(")]
    if len(letters) != 8 or len(set(letters)) != 8 or len(marks) != 8 or len(set(marks)) != 8:
        return [f"the legend's 8 kinds have letters {letters} and {len(set(marks))} different patterns"]
    return []


def style_problems(page_text):
    """The style sheet's text colours against its backgrounds, and its print rules."""
    style = re.search(r"<style>(.*?)</style>", page_text, re.S).group(1)
    problems = []
    inks = set(re.findall(r"(?<![-\w])color:(#[0-9a-fA-F]{6})", style))
    grounds = set(re.findall(r"background:(#[0-9a-fA-F]{6})", style)) | {"#ffffff"}
    for ink in sorted(inks):
        for ground in sorted(grounds):
            if contrast(ink, ground) < 4.5:
                problems.append(f"style: text in {ink} on {ground}: {contrast(ink, ground):.2f}:1")
    printed = style[style.find("@media print{"):]
    for rule in ("print-color-adjust:exact", "break-inside:avoid", "svg.past-print,tr.rest{display:none}",
                 ".print-only{display:block}"):
        if rule not in printed:
            problems.append(f"style: the print style sheet lacks {rule}")
    return problems


def segments(d):
    """The straight pieces of a path of M, H and V commands."""
    pieces, x, y = [], 0.0, 0.0
    for command, value in re.findall(r"([MHV])\s*([-\d.]+(?:\s+[-\d.]+)?)", d):
        values = [float(v) for v in value.split()]
        if command == "M":
            x, y = values
            continue
        nx, ny = (values[0], y) if command == "H" else (x, values[0])
        pieces.append(((x, y), (nx, ny)))
        x, y = nx, ny
    return pieces


def crosses(piece, box):
    """Whether a horizontal or vertical piece passes through a box's inside."""
    (x1, y1), (x2, y2) = piece
    bx, by, bw, bh = box
    if y1 == y2:
        return by < y1 < by + bh and min(x1, x2) < bx + bw and max(x1, x2) > bx
    return bx < x1 < bx + bw and min(y1, y2) < by + bh and max(y1, y2) > by


def loop_problems(section, where):
    groups = [g for g in section.all("g") if {"handler", "end", "more"} & set(g.classes())]
    boxes = [box_of(g) for g in groups]
    problems = []
    loops = {path.attributes["d"]: path for path in section.all("path", "loop")}
    for d, path in loops.items():
        pieces = segments(d)
        for piece in pieces:
            for box in boxes:
                if crosses(piece, box):
                    problems.append(f"{where}: the loop's piece {piece} crosses the box at {box}")
        target = path.attributes.get("data-target")
        if target == "more":
            aims = [box_of(g) for g in groups if "more" in g.classes()]
        else:
            aims = [box_of(g) for g in groups if "handler" in g.classes() and g.attributes.get("data-position") == target]
        end = pieces[-1][1]
        if not any(bx <= end[0] <= bx + bw and end[1] in (by, by + bh) for bx, by, bw, bh in aims):
            problems.append(f"{where}: the loop's head at {end} is not on the box of {target}")
    return problems, len(loops)


def tick_problems(dom, section, where):
    rows = {row.attributes.get("id"): row for row in section.all("tr")}
    problems = []
    boxes = [g for g in section.all("g", "handler")]
    ticks = {}
    for tick in section.all("a", "tick"):
        key = (tick.attributes.get("data-position"), "beyond" in tick.classes())
        ticks.setdefault(key, []).append(tick)
    for box in boxes:
        key = (box.attributes.get("data-position"), "beyond" in box.classes())
        link = box.parent if box.parent.tag == "a" else None
        row = rows.get(link.attributes.get("href", "")[1:]) if link is not None else None
        cells = [cell.text() for cell in row.all("td")] if row is not None else []
        if len(cells) < 2 or cells[1] != box.attributes.get("data-address"):
            problems.append(f"{where}: the box of handler {key} leads to a row holding {cells[:2]}")
        found = ticks.get(key, [])
        if len(found) != 1:
            problems.append(f"{where}: handler {key} has {len(found)} ticks")
            continue
        row = rows.get(found[0].attributes.get("href", "")[1:])
        cells = [cell.text() for cell in row.all("td")] if row is not None else []
        if len(cells) < 2 or cells[1] != box.attributes.get("data-address"):
            problems.append(f"{where}: the tick of handler {key} links to {found[0].attributes.get('href')}, "
                            f"a row holding {cells[:2]}")
    # A tick with no other within 20 pixels on its row has room for its number.
    places = [(number(line.attributes.get("x1")), line.attributes.get("y1"), tick)
              for tick in section.all("a", "tick") for line in [next(tick.all("line"))]]
    for x, y, tick in places:
        alone = not any(abs(x - other) < 20 and y == other_y for other, other_y, o in places if o is not tick)
        if alone and not tick.text().strip():
            problems.append(f"{where}: the tick of handler {tick.attributes.get('data-position')} at x {x} has room "
                            f"but no number")
    return problems


def hma_problems(section, position, where):
    """The handler's tick on a band of the HMA."""
    places = [tuple(number(r.attributes.get(k)) for k in ("x", "y", "width", "height"))
              for r in section.all("rect") if {"block", "hma", "place"} <= set(r.classes())]
    for tick in section.all("a", "tick"):
        if tick.attributes.get("data-position") != position or "beyond" in tick.classes():
            continue
        line = next(tick.all("line"))
        x, y = number(line.attributes.get("x1")), number(line.attributes.get("y1"))
        if any(px <= x <= px + pw and y == py + ph for px, py, pw, ph in places):
            return []
    return [f"{where}: handler {position}'s tick is on no band of the HMA ({len(places)} such bands)"]


def listing_end(report, images, image):
    """The end as census-report's text listing gives it: its end line, the
    bytes' line under it, and a near miss's line."""
    listing = subprocess.run([report, image["file"]], cwd=images, capture_output=True, text=True, timeout=120).stdout
    lines = listing.splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("end: ")), None)
    if start is None:
        return None
    end = start + 1
    while end < len(lines) and (lines[end].startswith("     ") or lines[end].startswith("near miss: ")):
        end += 1
    return " ".join(" ".join(lines[start:end]).split())


def check_section(dom, section, image, where, listed_end=None):
    problems = []
    if image["unreadable"]:
        if "unreadable" not in section.classes() or image["unreadable"] not in section.text():
            problems.append(f"{where}: no section says it cannot be read: {section.text()[:200]!r}")
        return problems
    answer = next(section.all("div", "answer"), None)
    got = " ".join(answer.text(marks=True).split()) if answer is not None else None
    if image["answer"] and got != image["answer"]:
        problems.append(f"{where}: the answer says\n  {got!r}\nnot\n  {image['answer']!r}")
    table_end = [" ".join(row.text().split()) for row in section.all("tr", "end")]
    listing_end = " ".join(next(section.all("p", "end")).text().split())
    if not table_end or table_end[0] != listing_end:
        problems.append(f"{where}: the table's end {table_end[:1]} is not the answer's {listing_end!r}")
    if listed_end is not None and listing_end != listed_end:
        problems.append(f"{where}: the answer's end\n  {listing_end!r}\nis not the text listing's\n  {listed_end!r}")

    def having(kind):
        return [g for g in section.all("g") if kind in g.classes()]

    handlers = [box.attributes for box in having("handler") if "beyond" not in box.classes()]
    beyond = [box.attributes for box in having("beyond")]
    for got, placed, what in ((handlers, image["counted"], "counted"), (beyond, image["beyond"], "beyond")):
        addresses = [box.get("data-address") for box in got]
        if addresses != placed[:DRAWN]:
            problems.append(f"{where}: the {what} boxes hold {addresses[:6]}..., not {placed[:6]}... "
                            f"({len(addresses)} boxes, {len(placed)} placed)")
        positions = [int(box.get("data-position", -1)) for box in got]
        if positions != list(range(len(got))):
            problems.append(f"{where}: the {what} boxes are not in chain order")
    for box in having("handler"):
        letters = [t.text() for t in box.all("text") if re.fullmatch(r"[A-Z]", t.text())]
        if len(letters) != 1 or not box.all("title"):
            problems.append(f"{where}: the box of {box.attributes.get('data-address')} has no letter or no title")
            break
    more = [int(box.attributes.get("data-count", 0)) for box in having("more")]
    wanted_more = [n - DRAWN for n in (len(image["counted"]), len(image["beyond"])) if n > DRAWN]
    if more != wanted_more:
        problems.append(f"{where}: the notes of handlers not drawn say {more}, not {wanted_more}")
    ends = [box.attributes.get("data-reason") for box in having("end")]
    if not ends or ends[0] != image["end"]:
        problems.append(f"{where}: the end box says {ends}, not {image['end']}")
    problems += tick_problems(dom, section, where)
    views = [[number(v) for v in svg.attributes.get("viewbox", "").split()] for svg in section.all("svg", "chain-row")]
    for above, below in zip(views, views[1:]):
        if above[1] + above[3] != below[1]:
            problems.append(f"{where}: the rows of boxes {above} and {below} do not meet: a line would show twice")
    if image["wrapped_handler"] >= 0:
        row = next((r for r in section.all("tr") if r.attributes.get("id", "").endswith(f"-{image['wrapped_handler']}")),
                   None)
        owner = [c.text() for c in row.all("td", "owner")] if row is not None else []
        if not owner or not owner[0].endswith(" (wrapped)"):
            problems.append(f"{where}: the row of handler {image['wrapped_handler']} says {owner}, not (wrapped)")
    if image["hma_handler"] >= 0:
        problems += hma_problems(section, str(image["hma_handler"]), where)
    loops, count = loop_problems(section, where)
    problems += loops
    if (count > 0) != (image["end"] == "loop"):
        problems.append(f"{where}: {count} loop arrows for an end of {image['end']}")
    return problems


def index_problems(dom, shown):
    index = next(dom.root.all("table", "index"), None)
    rows = list(index.all("tr"))[1:] if index is not None else []
    sections = list(dom.root.all("section"))
    problems = []
    if len(rows) != len(shown) or len(sections) != len(shown):
        return [f"the index has {len(rows)} rows and the page {len(sections)} sections for {len(shown)} images"]
    for row, section, image in zip(rows, sections, shown):
        link = next(row.all("a"), None)
        if link is None or link.attributes.get("href") != "#" + section.attributes.get("id", "?"):
            problems.append(f"the index's row for {image['file']} does not link to its section")
        if image["file"] not in row.text() or (image["unreadable"] and image["unreadable"] not in row.text()):
            problems.append(f"the index's row for {image['file']} says {row.text()!r}")
    return problems


def small_block_problems(chromium, page_text, block, out, page):
    """The block's band, in a colour no other part of the page has, at least 4 pixels wide on the screen."""
    marked, count = re.subn(r'(<rect class="block [^"]*" [^>]*?)fill="#[0-9a-f]{6}"( [^>]*data-first="' + block + '")',
                            r'\1fill="#ff00ff"\2', page_text)
    if count != 1:
        return [f"no band of the block at {block} in the page ({count})"]
    marked_file = os.path.abspath(os.path.join(out, page + "-marked.html"))
    with open(marked_file, "w", encoding="utf-8") as written:
        written.write(marked)
    picture, problems = screenshot(chromium, "file://" + marked_file, marked_file[:-5] + ".png")
    if picture is None:
        return problems
    widest = 0
    pixels = picture.load()
    for y in range(picture.height):
        run = 0
        for x in range(picture.width):
            run = run + 1 if pixels[x, y] == (255, 0, 255) else 0
            widest = max(widest, run)
    if widest < 4:
        return [f"the 320-byte block at {block} is {widest} pixels wide on the screen"]
    print(f"{page}: the 320-byte block at {block} is {widest} pixels wide")
    return []


def print_problems(chromium, url, pdf_file, most_pages):
    printed = browser(chromium, "--no-pdf-header-footer", f"--print-to-pdf={pdf_file}", url)
    if printed.returncode != 0 or not os.path.exists(pdf_file):
        return [f"chromium --print-to-pdf: status {printed.returncode}"]
    with open(pdf_file, "rb") as pdf:
        pages = len(re.findall(rb"/Type\s*/Page(?!s)", pdf.read()))
    print(f"{os.path.basename(pdf_file)}: {pages} pages")
    return [f"{pdf_file} prints to {pages} pages, more than {most_pages}"] if not 0 < pages <= most_pages else []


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
    unreadable = [image for image in shown if image["unreadable"]]
    errors = result.stderr.decode(errors="replace")
    if unreadable:
        if result.returncode != 1 or any(image["unreadable"] not in errors for image in unreadable):
            problems.append(f"census-report --html: status {result.returncode}, {errors}")
    elif result.returncode != 0 or result.stderr:
        problems.append(f"census-report --html: status {result.returncode}, {errors}")
    with open(page_file, "wb") as written:
        written.write(result.stdout)
    text = result.stdout.decode("utf-8")  # a page that is no UTF-8 fails here

    problems += source_problems(text)
    problems += style_problems(text)

    url = "file://" + page_file
    dumped = browser(chromium, "--dump-dom", url)
    console = [line for line in dumped.stderr.splitlines() if "CONSOLE" in line]
    if dumped.returncode != 0:
        problems.append(f"chromium --dump-dom: status {dumped.returncode}")
    problems += [f"console: {line}" for line in console]
    dom = parse(dumped.stdout)
    problems += index_problems(dom, shown)
    for number_, (section, image) in enumerate(zip(dom.root.all("section"), shown)):
        listed = None if image["unreadable"] else listing_end(report, images, image)
        problems += check_section(dom, section, image, f"image {number_} ({image['file']})", listed)
    problems += label_problems(dom, page)
    problems += legend_problems(dom)

    picture, shot = screenshot(chromium, url, png_file)
    if picture is None:
        problems += shot
    elif len(unreadable) < len(shown):
        problems += blank_problems(picture, png_file)
    for image in shown:
        if image["small_block"]:
            problems += small_block_problems(chromium, text, image["small_block"], out, page)
    if page in ("typical", "many"):
        problems += print_problems(chromium, url, page_file[:-5] + ".pdf", MOST_PRINTED_PAGES)

    for problem in problems:
        print(f"{page}: {problem}", file=sys.stderr)
    if not problems:
        print(f"{page}: {len(shown)} images, {sum(len(i['counted']) for i in shown)} handlers; {png_file}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
