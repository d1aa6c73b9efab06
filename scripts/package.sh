#!/usr/bin/env bash
# Builds the Debian package build/package/orvane-converter_<version>_amd64.deb:
# a hardened release build, the dialog's screenshot for the AppStream
# metadata (taken under Xvfb), and CPack's DEB generator.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/setup.sh
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
python3 tests/dialog/screenshot.py build/package/app/orvane-converter build/package/screenshots/dialog.png
# fakeroot: every file in the package belongs to root.
(cd build/package && fakeroot cpack --config CPackConfig.cmake)
ls build/package/*.deb
