#!/usr/bin/python3
"""Validates report JSON objects against the report's schema.

    validate_report_json.py SCHEMA PATH...

Each PATH is a file of JSON objects, one per line, or a folder whose files
are.  Every object must validate (JSON Schema draft 2020-12); the first
that does not is named with its file, line and what is wrong, and the
status is 1.  At least one object must have been read, so that a test
whose objects never arrived fails too.  Debian's python3 with
python3-jsonschema runs it.
"""
import json
import os
import sys

import jsonschema


def files_under(paths):
    for path in paths:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                yield os.path.join(path, name)
        else:
            yield path


def main(arguments):
    if len(arguments) < 2:
        print("usage: validate_report_json.py SCHEMA PATH...", file=sys.stderr)
        return 2
    with open(arguments[0], encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    objects = 0
    for path in files_under(arguments[1:]):
        with open(path, encoding="utf-8") as lines:
            for number, line in enumerate(lines, 1):
                if not line.strip():
                    continue
                error = jsonschema.exceptions.best_match(validator.iter_errors(json.loads(line)))
                if error is not None:
                    where = "/".join(str(part) for part in error.absolute_path)
                    print(f"{path}:{number}: at /{where}: {error.message}\n  {line.strip()}", file=sys.stderr)
                    return 1
                objects += 1
    if objects == 0:
        print("validate_report_json.py: no JSON object read", file=sys.stderr)
        return 1
    print(f"{objects} objects valid")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
