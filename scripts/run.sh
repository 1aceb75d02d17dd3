#!/usr/bin/env bash
# Builds the window (nothing else) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh run
exec ./build/gleanor
