#!/usr/bin/env bash
# Prints the member tables (property, JSON name, default) of the option classes
# declared in the given headers, read from their one-row-per-member lists
# (X(Kind, Property, "json", ...) rows, see options/optionrows.h).
# A doc holds them between "<!-- option tables: HEADER... -->" and
# "<!-- /option tables -->"; tests/docs/check_docs.sh compares the two.
#   tests/docs/option_tables.sh HEADER...          print the tables
#   tests/docs/option_tables.sh --update DOC       rewrite DOC's block
set -euo pipefail

tables() {
  awk '
    function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
    # The arguments of a row, split at the commas outside quotes and brackets.
    function splitargs(text, args,   n, i, ch, cur, q, depth) {
      n = 0; cur = ""; q = 0; depth = 0
      for (i = 1; i <= length(text); i++) {
        ch = substr(text, i, 1)
        if (q) { cur = cur ch; if (ch == "\"") q = 0; continue }
        if (ch == "\"") { q = 1; cur = cur ch; continue }
        if (ch == "(" || ch == "{") depth++
        if (ch == ")" || ch == "}") depth--
        if (ch == "," && depth == 0) { args[++n] = trim(cur); cur = ""; continue }
        cur = cur ch
      }
      args[++n] = trim(cur)
      return n
    }
    # One row (options/optionrows.h): kind, property, "json", then the arguments
    # of the kind (Enum: type, default; Obj/ObjList: class; DynObjList: none;
    # Custom: the kind and its arguments), then optional flags.
    function row(text,   args, n, i, kind, prop, json, def, extra, flags) {
      n = splitargs(text, args)
      kind = args[1]; prop = args[2]; json = args[3]; gsub(/"/, "", json)
      if (kind == "Custom") { kind = args[4]; for (i = 4; i < n; i++) args[i] = args[i + 1]; n-- }
      if (kind == "Enum" || kind == "EnumSet") { def = args[5]; flags = args[6] }
      else if (kind == "DynObjList") { def = ""; flags = args[4] }
      else if (kind == "Obj" || kind == "ObjList") { extra = args[4]; flags = args[5] }
      else { def = args[4]; flags = args[5] }
      if (kind ~ /^Func/) def = (def == "\"\"" ? "none, `function()`" : "none, `function(" substr(def, 2, length(def) - 2) ")`")
      else if (kind == "Obj" || kind == "ObjList") def = "object `" extra "`"
      else if (kind == "DynObjList" || kind == "SimpleArray") def = "empty list"
      else if (def ~ /^[A-Za-z_][A-Za-z0-9_]*(\(\))?$/ && def != "true" && def != "false") def = "`" def "`"
      if (flags ~ /kZQServerOnly/) json = "(not written)"
      else json = "`" json "`"
      return "| `" prop "` | " json " | " def " |"
    }
    /^#define ZQ_[A-Z0-9_]+_ROWS\(X\)/ {
      name = $2; sub(/\(X\)$/, "", name); order[++n] = name; cur = name; rows[name] = ""
      rest = $0; sub(/^#define [A-Z0-9_]+\(X\)/, "", rest)
      if (match(rest, /ZQ_[A-Z0-9_]+_ROWS\(X\)/)) alias[name] = substr(rest, RSTART, RLENGTH - 3)
      cont = ($0 ~ /\\[ \t]*$/)
      next
    }
    cont {
      line = $0; sub(/[ \t]*\\[ \t]*$/, "", line)
      if (match(line, /X\(.*\)/)) rows[cur] = rows[cur] row(substr(line, RSTART + 2, RLENGTH - 3)) "\n"
      cont = ($0 ~ /\\[ \t]*$/)
      next
    }
    /^class TIWZQ[A-Za-z0-9_]+/ { cls = $2 }
    /^  ZQ_OPTIONS\([A-Za-z0-9_]+, *[A-Za-z0-9_:]+, *ZQ_[A-Z0-9_]+_ROWS\)/ {
      m = $0; sub(/.*, */, "", m); sub(/\).*/, "", m); classes[++c] = cls; macro[c] = m
    }
    /^ZQ_EFFECT_OPTIONS_CLASS\(/ {
      m = $0; sub(/^ZQ_EFFECT_OPTIONS_CLASS\(/, "", m); sub(/\).*/, "", m)
      split(m, parts, /, */); classes[++c] = "TIWZQJQEffectOptions" parts[1]; macro[c] = parts[2]
    }
    END {
      for (k = 1; k <= c; k++) {
        m = macro[k]; while (m in alias) m = alias[m]
        printf "%s### `%s`\n\n", (k > 1 ? "\n" : ""), classes[k]
        if (rows[m] == "") { print "No members of its own."; continue }
        print "| Property | JSON | Default |"
        print "|---|---|---|"
        printf "%s", rows[m]
      }
    }
  ' "$@"
}

if [ "${1:-}" = "--update" ]; then
  doc=${2:?doc}
  headers=$(sed -n 's/^<!-- option tables: \(.*\) -->$/\1/p' "$doc")
  [ -n "$headers" ] || { echo "$doc has no option tables block" >&2; exit 1; }
  # shellcheck disable=SC2086
  generated=$(tables $headers)
  GEN="$generated" awk '
    /^<!-- option tables: / { print; print ""; print ENVIRON["GEN"]; print ""; skip = 1; next }
    /^<!-- \/option tables -->$/ { skip = 0 }
    !skip { print }
  ' "$doc" >"$doc.tmp" && mv "$doc.tmp" "$doc"
else
  tables "$@"
fi
