#!/usr/bin/env bash
# Installs the Debian packages Gleanor needs, only those that are missing.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev libqt6svg6 libpugixml-dev libicu-dev libgtest-dev
          desktop-file-utils)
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
