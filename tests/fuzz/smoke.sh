#!/bin/sh
# A short run of one fuzz target: a fixed number of inputs, starting from its seeds.
#   smoke.sh <target> <seed folder> <scratch folder> <runs>
# New inputs, and the input of a crash, go to the scratch folder, which starts empty; a crash
# fails the run.
set -eu
target=$1 seeds=$2 scratch=$3 runs=$4
rm -rf "$scratch"
mkdir -p "$scratch"
if [ -d "$seeds" ]; then
    set -- "$scratch" "$seeds"
else
    set -- "$scratch"
fi
exec "$target" -runs="$runs" -seed=1 -timeout=10 -artifact_prefix="$scratch/" -print_final_stats=1 "$@"
