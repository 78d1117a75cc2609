#!/usr/bin/env bash
# Two clean builds of these sources by scripts/release, from two copies at different paths,
# without a compiler cache, must give the same Instalador.exe byte for byte, and the same as the
# shipped build in the build folder (made wherever and however that one was).
# Usage: reproducible_build.sh SOURCE-DIR EDITION [SHIPPED-EXE]
set -euo pipefail
source_dir=$1 edition=$2 shipped=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

copies=("$work/a/src" "$work/second/copy/of/the/sources")
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git --exclude=./.deps -cf - . \
    | tar -C "$copy" -xf -
done

digests=()
for copy in "${copies[@]}"; do
  echo "== clean build in $copy"
  start=$SECONDS
  env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER -u SOURCE_DATE_EPOCH \
    OV_ALLOW_PLACEHOLDERS=ON "$copy/scripts/release" --dist "$copy/dist" "$edition" >/dev/null \
    || fail "scripts/release failed in $copy"
  grep -q "CMAKE_CXX_COMPILER_LAUNCHER:" "$copy/build/release-editions/edition-$edition/CMakeCache.txt" \
    && fail "the build in $copy used a compiler launcher"
  digests+=("$(sha256sum "$copy/dist/$edition/Instalador.exe" | cut -d' ' -f1)")
  echo "${digests[-1]}  ($((SECONDS - start)) s)"
done
[ "${digests[0]}" = "${digests[1]}" ] || fail "two clean builds differ: ${digests[0]} and ${digests[1]}"
if [ -n "$shipped" ]; then
  shipped_digest=$(sha256sum "$shipped" | cut -d' ' -f1)
  [ "$shipped_digest" = "${digests[0]}" ] || fail "the shipped build $shipped differs: $shipped_digest"
fi
echo "ok: edition $edition builds byte-identically: ${digests[0]}"
