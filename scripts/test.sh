#!/usr/bin/env bash
# Runs every test suite of the build made by scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
