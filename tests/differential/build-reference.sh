#!/bin/sh
# build-reference.sh BUILD NPROC - checks the pinned reference commit out into
# a git worktree under BUILD/differential/ref and builds its tav_dump there;
# prints the path of that program.
set -e
build=$1
nproc=${2:-5}
top=$(git rev-parse --show-toplevel)
ref=$(tr -d ' \n' < "$top/tests/differential/REFERENCE")
dir=$(cd "$top" && mkdir -p "$build/differential" && cd "$build/differential" && pwd)/ref
if [ -e "$dir/.git" ]; then
  if [ "$(git -C "$dir" rev-parse HEAD)" != "$(git rev-parse "$ref^{commit}")" ]; then
    git -C "$dir" checkout --quiet --detach "$ref" >&2
  fi
else
  # a worktree removed with its directory (make clean) is still registered:
  # --force takes its place
  git -C "$top" worktree add --force --detach "$dir" "$ref" >&2
fi
if [ ! -f "$dir/build/configured.stamp" ]; then
  cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  touch "$dir/build/configured.stamp"
fi
cmake --build "$dir/build" --target tav_dump -j"$nproc" >&2
echo "$dir/build/tests/tav_dump"
