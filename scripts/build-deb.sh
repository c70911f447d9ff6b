#!/usr/bin/env bash
# Builds the release preset and makes the Debian package of it: build/release/tarnwick_<version>_<arch>.deb,
# its dependencies taken from the shared libraries the programs link.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tarnwick tarnwick-crawl
cpack --preset deb
ls -1 build/release/tarnwick_*.deb
