#!/usr/bin/env bash
# Installs the build dependencies (Debian) when any is missing, then configures and builds.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < <(grep -v '^\s*\(#\|$\)' scripts/packages.txt)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# build/: everything under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build -G Ninja "$@"
cmake --build build
# build-tsan/: the same under ThreadSanitizer, for the suites that use threads.
cmake -S . -B build-tsan -G Ninja -DZEL_TSAN=ON -DZEL_BUILD_BENCH=OFF "$@"
cmake --build build-tsan
