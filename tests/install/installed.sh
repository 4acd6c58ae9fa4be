#!/bin/sh
# An installed tree works on its own: the tav that make install puts in
# <prefix>/bin reads the manual and the library from <prefix>/share/tav,
# whatever the current directory. Each installed file gets a mark of its
# own, so the test knows which copy was read.
# usage: installed.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tav-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
data=$prefix/share/tav
for f in "$prefix/bin/tav" "$data/TAV.DOC" "$data/stdlib.tav" "$prefix/share/man/man1/tav.1"; do
  [ -f "$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
printf "(setq where 'installed)\n" >>"$data/stdlib.tav"
printf ".installedmark\nthe installed manual\n" >>"$data/TAV.DOC"
mkdir "$scratch/work"
cd "$scratch/work"
out=$(printf '%s\n' '(load "stdlib")' 'where' "(cadr '(1 2 3))" "(man 'installedmark)" \
  | TAV_CONSOLE=utf-8 "$prefix/bin/tav" 2>"$scratch/err" | tr -d '\033') \
  || { echo "tav failed" >&2; exit 1; }
fail=0
for want in 'TAV?0m t' 'TAV?0m installed' 'TAV?0m 2' 'the installed manual'; do
  case $out in
    *$want*) ;;
    *) echo "missing from the output: $want" >&2; fail=1 ;;
  esac
done
if [ -s "$scratch/err" ]; then
  echo "unexpected reports:" >&2
  cat "$scratch/err" >&2
  fail=1
fi
[ $fail -eq 0 ] || { printf 'output was:\n%s\n' "$out" >&2; exit 1; }
echo "ok: the installed tav reads share/tav"
