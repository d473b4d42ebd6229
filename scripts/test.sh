#!/usr/bin/env bash
# Runs every test suite of the builds made by scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" "$@"
