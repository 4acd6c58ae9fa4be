#!/bin/sh
# layers_check.sh - tools/layers.sh catches what it is for: a scratch tree
# with one good include each way passes; an upward, a sideways and an
# unknown folder's include, one of another folder's private header, one of
# the evaluator's inline steps outside core and eval, and an include not
# written from src/ each fail, and an allow-list entry that is gone fails too.
# Usage: layers_check.sh <tools/layers.sh>
script=$1
scratch=$(mktemp -d) || exit 2
trap 'rm -rf "$scratch"' EXIT
fail=0

tree() {  # a fresh tree: lisp includes core and host, main includes anything
  rm -rf "$scratch/t"; mkdir -p "$scratch/t/src/core" "$scratch/t/src/host" "$scratch/t/src/lisp" \
    "$scratch/t/src/text" "$scratch/t/src/xlt" "$scratch/t/src/main" "$scratch/t/tools"
  printf '#include "core/value.h"\n#include "core/cellquick.h"\n' >"$scratch/t/src/core/a.cpp"
  printf '#include "core/a.h"\n#include "host/b.h"\n' >"$scratch/t/src/lisp/c.cpp"
  printf '#include "core/cellquick.h"\n' >"$scratch/t/src/lisp/eval.cpp"
  printf '#include "core/a.h"\n#include "xlt/x.h"\n#include "text/t.h"\n' >"$scratch/t/src/main/m.cpp"
}
expect() {  # expect <status> <what>
  sh "$script" "$scratch/t" >"$scratch/out" 2>&1
  got=$?
  if [ "$got" != "$1" ]; then
    echo "FAIL: $2: status $got, wanted $1"; cat "$scratch/out"; fail=1
  fi
}

tree; expect 0 "downward includes only"
tree; printf '#include "lisp/c.h"\n' >>"$scratch/t/src/core/a.cpp"; expect 1 "core includes lisp"
tree; printf '#include "main/m.h"\n' >"$scratch/t/src/text/s.h"; expect 1 "text includes main"
tree; printf '  #  include "xlt/x.h"\n' >"$scratch/t/src/text/s.cpp"; expect 1 "text includes xlt"
tree; printf '#include "host/conpriv.h"\n' >>"$scratch/t/src/lisp/c.cpp"; expect 1 "another folder's private half"
tree; printf '#include "core/a.h"\n' >"$scratch/t/src/odd.cpp"; mkdir "$scratch/t/src/extra"
printf '#include "core/a.h"\n' >"$scratch/t/src/extra/e.cpp"; expect 1 "a folder of no layer"
tree; printf '#include "main/m.h"\n' >"$scratch/t/src/text/s.cpp"
printf 'src/text/s.cpp main/m.h\n' >"$scratch/t/tools/layers.allow"; expect 0 "an allowed include"
tree; printf 'src/text/s.cpp main/m.h\n' >"$scratch/t/tools/layers.allow"; expect 1 "an allowed include that is gone"
tree; printf '#include "core/cellquick.h"\n' >>"$scratch/t/src/lisp/c.cpp"; expect 1 "the inline steps outside eval"
tree; printf '#include "core/cellquick.h"\n' >"$scratch/t/src/main/q.cpp"; expect 1 "the inline steps in main"
tree; printf '#include "../core/a.h"\n' >>"$scratch/t/src/lisp/c.cpp"; expect 1 "an include through .."
tree; printf '#include "value.h"\n' >>"$scratch/t/src/core/a.cpp"; expect 1 "a bare include"
exit $fail
