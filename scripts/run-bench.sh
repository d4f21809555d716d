#!/usr/bin/env bash
# Runs every benchmark program of a bench build. The server benchmark's
# figures with a bound (another client's callback p99 beside 64 dripping
# upload bodies: under 50 ms) and the chart benchmark's (data reply at least
# as fast as the peer's, a 1,000,000-point reply under 16 MiB of added peak
# memory), the download's (at least 0.9 of nginx's throughput), the
# first visit's (compressed, at most 0.45 of the bytes) and the data
# benchmark's (browsing and posting through a dataset at least half as fast
# as plain sqlite3 calls) fail the run when they miss it, and so does a
# figure the project tracks that no program printed (session_bench: the
# memory an anonymous visit of the showcase keeps).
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
status=0
if grep -q '^slow_bodies=' "$out"; then
  p99=$(sed -n 's/^slow_bodies=[0-9]* callback_p99_ms=\([0-9.]*\)$/\1/p' "$out")
  if [ -z "$p99" ] || ! awk -v v="$p99" 'BEGIN { exit !(v < 50) }'; then
    echo "bench: slow_bodies callback_p99_ms=${p99:-?} is not under 50 ms"
    status=1
  fi
fi
# The chart's data reply: at least as fast as RapidJSON behind cpp-httplib,
# and a 1,000,000-point reply adding under 16 MiB to the peak memory.
if grep -q '^chart data vs_rapidjson_httplib=' "$out"; then
  ratio=$(sed -n 's/^chart data vs_rapidjson_httplib=\([0-9.]*\)$/\1/p' "$out")
  growth=$(sed -n 's/^chart data rss_growth_kib_1m=\([0-9]*\)$/\1/p' "$out")
  if [ -z "$ratio" ] || ! awk -v v="$ratio" 'BEGIN { exit !(v >= 1.0) }'; then
    echo "bench: chart data vs_rapidjson_httplib=${ratio:-?} is under 1.0"
    status=1
  fi
  if [ -z "$growth" ] || [ "$growth" -ge 16384 ]; then
    echo "bench: chart data rss_growth_kib_1m=${growth:-?} is not under 16 MiB"
    status=1
  fi
fi
# Downloads: at least 0.9 of nginx's throughput (the median of alternating
# rounds); a first visit of the hello page: at most 0.45 of its bytes
# without compression.
dl=$(sed -n 's/^download vs_nginx=\([0-9.]*\)$/\1/p' "$out")
if [ -z "$dl" ] || ! awk -v v="$dl" 'BEGIN { exit !(v >= 0.9) }'; then
  echo "bench: download vs_nginx=${dl:-?} is under 0.9"
  status=1
fi
fp=$(sed -n 's/^first_page_bytes vs_uncompressed=\([0-9.]*\)$/\1/p' "$out")
if [ -z "$fp" ] || ! awk -v v="$fp" 'BEGIN { exit !(v <= 0.45) }'; then
  echo "bench: first_page_bytes vs_uncompressed=${fp:-?} is over 0.45"
  status=1
fi
# The data layer: browsing pages and posting edits at least half as fast as
# the same work done with plain sqlite3 calls (a data_bench that printed
# nothing fails too).
if [ -x "$build/bench/data_bench" ]; then
  for what in browse post; do
    ratio=$(sed -n "s/^data $what vs_sqlite=\([0-9.]*\) .*$/\1/p" "$out")
    if [ -z "$ratio" ] || ! awk -v v="$ratio" 'BEGIN { exit !(v >= 0.5) }'; then
      echo "bench: data $what vs_sqlite=${ratio:-?} is under 0.5"
      status=1
    fi
  done
fi
for key in anon_session_kib; do
  if ! grep -q "^$key=" "$out"; then
    echo "bench: no figure for $key"
    status=1
  fi
done
exit $status
