#!/usr/bin/env python3
"""Checks JSON documents against a JSON Schema (draft 2020-12), strictly.

usage: validate_json.py SCHEMA FILE...

Each FILE holds one JSON value per line.  Prints each line that does not
fit, with why, and exits 1 if any; exits 0 when every line fits.
"""
import json
import sys

import jsonschema


def main(schema_path, paths):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for error in validator.iter_errors(json.loads(line)):
                    failed = True
                    where = "/".join(str(p) for p in error.absolute_path)
                    print(f"{path}:{number}: at /{where}: {error.message}")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip().splitlines()[2])
    sys.exit(main(sys.argv[1], sys.argv[2:]))
