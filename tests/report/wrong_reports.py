#!/usr/bin/python3
"""Objects no report can be, each of which the report's schema must refuse.

    wrong_reports.py SCHEMA

Each case is a report object census-report writes (the base, which must
validate) with one thing made wrong; every case must fail validation, and
the first that passes is named, status 1.  Debian's python3 with
python3-jsonschema runs it.
"""
import copy
import json
import sys

import jsonschema

HANDLER = {"address": "1A2B:0100", "linear": 107440, "unit_count": 200, "total": 200,
           "owner": "ALPHA", "owner_kind": "program", "wrapped": False}
BASE = {
    "image": "kvrmem.bin", "format": "ELF64 core", "cpu": {"mode": "v86", "paging": True},
    "beyond_1mib": None, "a20": None, "upper_memory": None, "dump_vector": None,
    "vector": 102, "entry": "0000:0198", "handlers": [HANDLER],
    "end": {"reason": "signature", "address": "0C00:0040", "owner": "ALPHA", "owner_kind": "program",
            "wrapped": False, "bytes": "4b565220445249564172", "null_link": False, "near_miss": None,
            "beyond": None},
    "findings": [{"kind": "free", "handler": 0, "address": "1A2B:0100", "lister": None}],
    "total": 200, "status": 200, "arena": {"first": "016F", "damaged": None},
}
NEAR_MISS = {"differs": [{"offset": 22, "byte": 65, "signature": 69}], "shift": 0}


def case(change):
    wrong = copy.deepcopy(BASE)
    change(wrong)
    return wrong


def set_in(path, value):
    def change(report):
        target = report
        for key in path[:-1]:
            target = target[key]
        target[path[-1]] = value
    return change


def apply(*changes):
    def change(report):
        for c in changes:
            c(report)
    return change


WRONG = [
    ("a handler's owner null, its kind not outside", set_in(["handlers", 0, "owner"], None)),
    ("a handler named, its kind outside", set_in(["handlers", 0, "owner_kind"], "outside")),
    ("the end's owner null, its kind a program's", set_in(["end", "owner"], None)),
    ("an owner HMA of kind dos", apply(set_in(["handlers", 0, "owner"], "HMA"), set_in(["handlers", 0, "owner_kind"], "dos"))),
    ("kind hma read wrapped", apply(set_in(["handlers", 0, "owner"], "HMA"), set_in(["handlers", 0, "owner_kind"], "hma"),
                                    set_in(["handlers", 0, "wrapped"], True), set_in(["handlers", 0, "linear"], 240))),
    ("wrapped, yet read at 1 MiB and up", apply(set_in(["handlers", 0, "wrapped"], True), set_in(["handlers", 0, "linear"], 0x1000F0))),
    ("status null with the end a signature's", set_in(["status"], None)),
    ("a status with the end not in the dump",
     set_in(["end"], {"reason": "not_in_dump", "address": "1A2B:0100", "linear": 107440, "owner": "ALPHA",
                      "owner_kind": "program", "wrapped": False})),
    ("beyond without a near miss", set_in(["end", "beyond"], {"handlers": [], "end": {
        "reason": "signature", "address": "0000:0000", "owner": None, "owner_kind": "outside", "wrapped": False,
        "bytes": "00000000000000000000", "null_link": True}})),
    ("a near miss without beyond", set_in(["end", "near_miss"], NEAR_MISS)),
    ("a null link with a near miss",
     apply(set_in(["end", "null_link"], True), set_in(["end", "address"], "0000:0000"), set_in(["end", "owner"], None),
           set_in(["end", "owner_kind"], "outside"), set_in(["end", "near_miss"], NEAR_MISS),
           set_in(["end", "beyond"], {"handlers": [], "end": {"reason": "loop", "address": "1A2B:0100", "owner": "ALPHA",
                                                              "owner_kind": "program", "wrapped": False, "index": 0}}))),
    ("a null link not at 0000:0000", set_in(["end", "null_link"], True)),
    ("real mode with paging on", set_in(["cpu"], {"mode": "real", "paging": True})),
    ("a20 without reads past 1 MiB", set_in(["a20"], "held")),
    ("read past 1 MiB without why", set_in(["beyond_1mib"], "wrapped")),
    ("wrapped with the evidence of the HMA held", apply(set_in(["beyond_1mib"], "wrapped"), set_in(["a20"], "held"))),
    ("a lister finding without the lister", set_in(["findings", 0, "kind"], "lister")),
    ("a free finding naming a lister", set_in(["findings", 0, "lister"], "KVRDUMP")),
    ("an arena block not in the dump under another name", set_in(["arena", "damaged"], {"block": "1200", "reason": "hole"})),
    ("upper memory of another fill", set_in(["upper_memory"], {"paragraph": "CE08", "fill": 7})),
]


def main(arguments):
    if len(arguments) != 1:
        print("usage: wrong_reports.py SCHEMA", file=sys.stderr)
        return 2
    with open(arguments[0], encoding="utf-8") as schema_file:
        validator = jsonschema.Draft202012Validator(json.load(schema_file))
    if not validator.is_valid(BASE):
        error = jsonschema.exceptions.best_match(validator.iter_errors(BASE))
        print(f"the base report does not validate: {error.message}", file=sys.stderr)
        return 1
    passed = [why for why, change in WRONG if validator.is_valid(case(change))]
    for why in passed:
        print(f"the schema accepts a report with {why}", file=sys.stderr)
    if passed:
        return 1
    print(f"{len(WRONG)} wrong reports refused")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
