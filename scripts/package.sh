#!/usr/bin/env bash
# Builds the Debian package build/package/orvane-converter_<version>_amd64.deb
# (a hardened release build and CPack's DEB generator) and checks it: the
# package workflow preset.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/setup.sh
cmake --workflow --preset package
ls build/package/*.deb
