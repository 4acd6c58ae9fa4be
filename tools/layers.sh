#!/bin/sh
# layers.sh - the include arrows of src/ point one way: each folder includes
# only folders below it, and no subsystem includes a sibling subsystem.
#
#   main/                                     the program; nothing includes it
#   builtins/ text/ xlt/ objects/ devices/    subsystems, side by side
#   lisp/                                     reader, printer, evaluator, builtin API
#   host/                                     the Linux console and terminal
#   core/                                     values and areas; includes nothing of src/
#
# A header named *priv.h is its folder's own half: no other folder includes it.
# core/cellquick.h holds the evaluator's inline steps of the cell area: only
# core's own files, lisp/eval.cpp and its private half lisp/evalpriv.h
# include it.
# Every include is written from src/ ("core/cells.h"), never "../" or bare.
#
# Usage: layers.sh [source tree]   (default: the tree this script is in).
# Prints each include that runs upward or sideways and fails if there is one.
# tools/layers.allow, while it exists, names includes still to be cut
# ("file include" a line); one listed there that is gone fails too, so the
# list only shrinks.

root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
[ -d src ] || { echo "layers.sh: no src/ in $root" >&2; exit 2; }

rank() {
  case $1 in
    core) echo 0 ;;
    host) echo 1 ;;
    lisp) echo 2 ;;
    builtins|text|xlt|objects|devices) echo 3 ;;
    main) echo 4 ;;
    *) echo 9 ;;
  esac
}

found=$(mktemp) || exit 2
trap 'rm -f "$found"' EXIT

# every quoted include of src/, as "file included-folder include"
grep -rHo --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' src |
  sed 's/:[^"]*"\([^"]*\)"$/ \1/' |
while read -r file inc; do
  from=${file#src/}; from=${from%%/*}
  case $inc in
    ../*/*) to=${inc#../}; to=${to%%/*} ;;
    */*) to=${inc%%/*} ;;
    *) to=$from ;;
  esac
  case $inc in
    ../*|*/../*|./*) echo "$file $inc (written from src/, without ..)"; continue ;;
    */*) ;;
    *) echo "$file $inc (written from src/: $from/$inc)"; continue ;;
  esac
  case $inc in
    core/cellquick.h)
      case $file in
        src/core/*|src/lisp/eval.cpp|src/lisp/evalpriv.h) ;;
        *) echo "$file $inc (the evaluator's inline steps: core and lisp/eval.cpp only)" ;;
      esac
      continue ;;
  esac
  [ "$to" = "$from" ] && continue
  case $inc in
    *priv.h) echo "$file $inc (private: $to's own half)"; continue ;;
  esac
  rf=$(rank "$from"); rt=$(rank "$to")
  if [ "$rf" = 9 ]; then
    echo "$file $inc (folder $from has no layer)"
  elif [ "$rt" -gt "$rf" ]; then
    echo "$file $inc (upward: $from includes $to)"
  elif [ "$rt" = "$rf" ]; then
    echo "$file $inc (sideways: $from includes $to)"
  fi
done | sort >"$found"

status=0
allow=tools/layers.allow
if [ -f "$allow" ]; then
  grep -v '^#' "$allow" | grep . | sort >"$found.allow"
  cut -d' ' -f1,2 "$found" | comm -23 - "$found.allow" >"$found.new"
  cut -d' ' -f1,2 "$found" | comm -13 - "$found.allow" >"$found.gone"
  if [ -s "$found.new" ]; then
    echo "layers.sh: includes against the layers:" >&2
    grep -F -f "$found.new" "$found" >&2
    status=1
  fi
  if [ -s "$found.gone" ]; then
    echo "layers.sh: $allow names includes that are gone; take them out:" >&2
    cat "$found.gone" >&2
    status=1
  fi
  echo "layers.sh: $(wc -l <"$found") includes still to be cut ($allow)"
  rm -f "$found.allow" "$found.new" "$found.gone"
elif [ -s "$found" ]; then
  echo "layers.sh: includes against the layers:" >&2
  cat "$found" >&2
  status=1
else
  echo "layers.sh: every include of src/ points down or stays in its folder"
fi
exit $status
