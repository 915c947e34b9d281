#!/usr/bin/env python3
"""Every C++ name a DOS routine says it mirrors names something in src/.

    check_mirrors.py SOURCE_DIR

Each routine of the DOS programs (src/dos/*.asm and *.INC) opens with
"; mirrors NAME ...: what it does", the C++ function that defines what it
does.  This reads the head of every such comment (up to its first colon that
ends a phrase, over the comment lines that continue it) and takes as names
its qualified names (census_report::detail::list_handlers,
TextView::arena_walked), its names with an underscore (list_handlers, bare
after a qualified one), its class names (TextView) and the word after
"census-report's" (main, usage_error).  Each must be a function or a class declared in src/ (its
qualifiers namespaces or classes there, and a member declared in its class's
file or defined as Class::member), or the test fails, naming the routine.
"""
import pathlib
import re
import sys

KEYWORDS = {"return", "else", "new", "delete", "case", "throw", "goto", "sizeof", "co_return", "do"}


def strip_comments_and_strings(text):
    out = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])\'', '""', out)


class Sources:
    def __init__(self, root):
        self.files = {}
        for path in sorted(root.rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                self.files[path] = strip_comments_and_strings(path.read_text(errors="replace"))
        self.namespaces = set()
        self.classes = {}  # name -> files that declare it
        self.functions = {}  # name -> files that declare it
        for path, text in self.files.items():
            self.namespaces.update(re.findall(r"\bnamespace\s+(\w+)", text))
            for name in re.findall(r"\b(?:class|struct)\s+(?:\[\[\w+\]\]\s+)?(\w+)", text):
                self.classes.setdefault(name, set()).add(path)
            # A name declared as a function: a type right before it (a name,
            # '>', '*' or '&', not a keyword), then its parameters.
            for match in re.finditer(r"([\w>*&])\s+[*&]?((?:\w+::)*)(~?\w+)\s*\(", text):
                before = text[: match.start(1) + 1]
                word = re.search(r"(\w+)\s*$", before)
                if word and word.group(1) in KEYWORDS:
                    continue
                preceding = text[: match.start(1) + 1].rstrip()
                if preceding.endswith((".", "->")):
                    continue
                self.functions.setdefault(match.group(3), set()).add(path)
                for owner in match.group(2).split("::")[:-1]:
                    self.functions.setdefault(owner + "::" + match.group(3), set()).add(path)

    def problem(self, name):
        parts = name.split("::")
        last = parts[-1]
        for qualifier in parts[:-1]:
            if qualifier not in self.namespaces and qualifier not in self.classes:
                return "no namespace or class " + qualifier
        if last in self.classes and last not in self.functions:
            return None
        if last not in self.functions:
            return "no function " + last
        owner = next((q for q in reversed(parts[:-1]) if q in self.classes and q not in self.namespaces), None)
        if owner is not None:
            declared_beside = self.functions[last] & self.classes[owner]
            if not declared_beside and owner + "::" + last not in self.functions:
                return "no member " + last + " of " + owner
        return None


def heads(path):
    """(line number, head text) of each "mirrors" comment in `path`."""
    lines = path.read_text(errors="replace").splitlines()
    for i, line in enumerate(lines):
        match = re.match(r";\s*mirrors\s+(.*)", line)
        if not match:
            continue
        text = match.group(1)
        j = i + 1
        while j < len(lines) and re.match(r"; \S", lines[j]) and not re.search(r":(\s|$)", text):
            text += " " + lines[j][2:]
            j += 1
        yield i + 1, re.split(r":(?:\s|$)", text, maxsplit=1)[0]


def names(head):
    found = re.findall(r"(?<![\w:])[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)+", head)
    rest = re.sub(r"(?<![\w:])[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)+", " ", head)
    found += re.findall(r"(?<![\w.\-])([A-Za-z]\w*_\w*)(?![\w.:])", rest)
    found += re.findall(r"(?<![\w:])([A-Z][a-z0-9]+[A-Z]\w*)(?![\w:])", rest)
    found += re.findall(r"census-report's\s+(\w+)", rest)
    return list(dict.fromkeys(found))


def main():
    root = pathlib.Path(sys.argv[1])
    sources = Sources(root)
    dos = sorted(list((root / "dos").glob("*.asm")) + list((root / "dos").glob("*.INC")))
    if not dos:
        print(f"check_mirrors: no DOS sources in {root / 'dos'}")
        return 1
    checked = 0
    failures = []
    for path in dos:
        for line, head in heads(path):
            found = names(head)
            if not found:
                failures.append(f"{path.name}:{line}: \"mirrors {head}\" names no C++ function")
            for name in found:
                checked += 1
                problem = sources.problem(name)
                if problem:
                    failures.append(f"{path.name}:{line}: {name}: {problem} in {root}")
    for failure in failures:
        print(failure)
    print(f"{checked} names mirrored, {len(failures)} not found")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
