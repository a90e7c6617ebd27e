#!/usr/bin/python3
"""Validates the JSON document on standard input against a JSON Schema file:
  validate_json.py SCHEMA
Exit status 0 when it is valid, 1 with the reasons when not. Runs under
Debian's /usr/bin/python3, whose python3-jsonschema package it needs."""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("validate_json.py: the jsonschema module is missing (Debian package python3-jsonschema)")
    sys.exit(1)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    data = sys.stdin.buffer.read()
    try:
        document = json.loads(data.decode("ascii"))
    except (UnicodeDecodeError, ValueError) as error:
        print("not an ASCII JSON document: %s" % error)
        return 1
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    errors = sorted(validator_class(schema).iter_errors(document), key=lambda e: list(e.path))
    for error in errors:
        print("%s: %s" % ("/".join(str(p) for p in error.path) or "(document)", error.message))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
