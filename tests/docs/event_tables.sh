#!/usr/bin/env bash
# The field tables of every typed event the headers declare
# (ZQ_TYPED_EVENT / ZQ_TYPED_EVENT_EX over a ZQ_..._FIELDS(X) list): one
# "### Name" heading and one table row per field, as docs/components/events.md
# shows them. Run from the source dir.
set -euo pipefail
for h in $(grep -rl --include='*.h' -E '^ZQ_TYPED_EVENT(_EX)?\(' events jqueryui framework components controls 2>/dev/null | sort); do
  grep -hE '^ZQ_TYPED_EVENT(_EX)?\(' "$h" | sed -E 's/^ZQ_TYPED_EVENT(_EX)?\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+).*/\2 \3/' |
    while read -r event fields; do
      echo "### $event"
      echo
      echo "Declared in \`$h\`."
      echo
      echo "| Member | Type | Parameter | Client expression |"
      echo "|---|---|---|---|"
      # The rows of the list: from "#define FIELDS(X)" to the first line
      # without a trailing backslash, joined; a row may span lines.
      awk -v m="$fields" '
        $0 ~ "^#define " m "\\(X\\)" { on = 1 }
        on { line = $0; sub(/^#define [A-Za-z0-9_]+\(X\)/, "", line); sub(/[ \t]*\\[ \t]*$/, "", line);
             printf "%s ", line; if ($0 !~ /\\[ \t]*$/) exit }' "$h" |
        perl -ne 'while (/X\((.+?),\s*(\w+),\s*"([^"]*)",\s*"((?:[^"\\]|\\.)*)"\)/g) {
                    my ($t, $m, $p, $e) = ($1, $2, $3, $4); $t =~ s/^\s+//; $e =~ s/\|/\\|/g;
                    print "| `$m` | `$t` | `$p` | `$e` |\n" }'
      echo
    done
done
