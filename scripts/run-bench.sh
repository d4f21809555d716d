#!/usr/bin/env bash
# Runs every benchmark program of a bench build. The figures the project
# tracks must each be printed by one of them (session_bench: the memory an
# anonymous visit of the showcase keeps); a missing one fails the run.
set -euo pipefail
build=${1:-build-bench}
shopt -s nullglob
progs=("$build"/bench/*_bench)
[ ${#progs[@]} -eq 0 ] && { echo "bench: no benchmarks"; exit 0; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for p in "${progs[@]}"; do
  echo "== $(basename "$p")"
  "$p" | tee -a "$out"
done
missing=""
for key in anon_session_kib; do
  grep -q "^$key=" "$out" || missing+=" $key"
done
if [ -n "$missing" ]; then
  echo "bench: no figure for:$missing" >&2
  exit 1
fi
