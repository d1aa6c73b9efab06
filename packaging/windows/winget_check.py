#!/usr/bin/env python3
"""Validates winget manifests against the published JSON schemas of the
version each declares (ManifestVersion), kept in schemas/VERSION/ beside
this script; the schema its first line names must be the same one.
Read as the winget client reads them: every scalar a string.

usage: winget_check.py MANIFEST_DIR...
"""

import glob
import json
import os
import re
import sys

import jsonschema
import yaml

SCHEMAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'schemas')


def problems(path):
    """What is wrong with the manifest at `path`, one line each."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    manifest = yaml.load(text, Loader=yaml.BaseLoader)
    if not isinstance(manifest, dict):
        return ['not a mapping']
    kind, version = manifest.get('ManifestType'), manifest.get('ManifestVersion')
    schema_path = os.path.join(SCHEMAS, str(version), f'manifest.{kind}.{version}.json')
    if not os.path.isfile(schema_path):
        return [f'no schema for ManifestType {kind!r}, ManifestVersion {version!r} in {SCHEMAS}']
    with open(schema_path, encoding='utf-8') as f:
        schema = json.load(f)
    found = []
    # As the address is written in winget-pkgs: aka.ms takes it in any case.
    named = re.match(r'# yaml-language-server: \$schema=(\S+)\n', text)
    if not named or named.group(1).lower() != schema['$id'].lower():
        found.append(f'its first line does not name the schema {schema["$id"]}')
    validator = jsonschema.Draft7Validator(schema)
    for error in sorted(validator.iter_errors(manifest), key=lambda e: list(e.absolute_path)):
        where = '/'.join(str(part) for part in error.absolute_path) or '(top)'
        found.append(f'{where}: {error.message}')
    return found


def main(folders):
    if not folders:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    failed = False
    for folder in folders:
        paths = sorted(glob.glob(os.path.join(folder, '*.yaml')))
        if not paths:
            print(f'winget_check: no manifest in {folder}', file=sys.stderr)
            failed = True
        for path in paths:
            for problem in problems(path):
                print(f'{path}: {problem}', file=sys.stderr)
                failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
