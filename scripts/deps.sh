#!/usr/bin/env bash
# Installs the Debian packages Gleanor needs, only those that are missing.
#   deps.sh [all]     everything scripts/test.sh needs: building, tests, validators, packaging
#   deps.sh run       building and starting the window (scripts/run.sh)
#   deps.sh package   making and checking the Debian package (scripts/package-check.sh)
set -euo pipefail
build=(cmake g++ make qt6-base-dev libqt6svg6 libpugixml-dev libicu-dev)
package=(dpkg-dev file desktop-file-utils appstream)
tests=(libgtest-dev man-db)
case "${1:-all}" in
    all) packages=("${build[@]}" "${tests[@]}" "${package[@]}") ;;
    run) packages=("${build[@]}") ;;
    package) packages=("${package[@]}") ;;
    *) echo "usage: deps.sh [all|run|package]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
