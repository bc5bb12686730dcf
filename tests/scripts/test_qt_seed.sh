#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The seeded Windows build folder: a seed of the folder's own name whose checksum holds and
# which ends in the three stamps is unpacked, its paths rewritten to the folder it goes to;
# a seed of another name, a wrong checksum, a torn archive or one without the stamps is not
# used and leaves nothing behind. With --plan, scripts/build-qt-windows is asked too (it needs
# the MinGW compiler for its key): a broken seed of its own name leads it to the build, a whole
# one to no build.
# Usage: tests/scripts/test_qt_seed.sh [--plan]
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
with_plan=
[ "${1:-}" = "--plan" ] && with_plan=1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what" >&2
  fi
}

made_in=/root/.cache/norvik
# make_seed DIR NAME [stamps...]: a small folder shaped like the real one, packed as DIR/NAME.tar.xz
# with its line in DIR/SHA256SUMS.
make_seed() {
  local dir=$1 name=$2
  shift 2
  local src=$tmp/src-$RANDOM$RANDOM/$name
  mkdir -p "$src/lib/pkgconfig" "$src/lib/cmake/Qt6Core" "$src/bin" "$dir"
  printf 'prefix=%s/%s\nexec_prefix=${prefix}\n' "$made_in" "$name" >"$src/lib/pkgconfig/Qt6Core.pc"
  printf 'set(qtbi_orig_prefix "%s/%s")\n' "$made_in" "$name" >"$src/lib/cmake/Qt6Core/Extra.cmake"
  printf '[Paths]\nPrefix=../\nHostPrefix=../../../../../usr\nHostData=../root/.cache/norvik/%s\n' \
    "$name" >"$src/bin/target_qt.conf"
  # A binary file that holds the old path: left as it is.
  printf '\0\1%s/%s\0' "$made_in" "$name" >"$src/bin/Qt6Core.dll"
  for stamp in "$@"; do touch "$src/$stamp"; done
  [ -e "$src/.sqlite-done" ] && printf '%s' "${SQLITE_STAMP:-}" >"$src/.sqlite-done"
  tar -C "$(dirname "$src")" -cJf "$dir/$name.tar.xz" "$name"
  (cd "$dir" && sha256sum "$name.tar.xz" >>SHA256SUMS)
}
stamps=(.qt-done .sqlite-done .googletest-done)
name=qt-6.4.2-mingw-0123456789ab
leftovers() {  # nothing in the cache's parent but what is expected
  [ -z "$(find "$1" -mindepth 1 -maxdepth 1 -name '.seed-*' 2>/dev/null)" ]
}

# A whole seed of the folder's name, unpacked into a folder at another depth than it was made.
seeds=$tmp/good
make_seed "$seeds" "$name" "${stamps[@]}"
cache="$tmp/home/some user/.cache/norvik/$name"
check "a whole seed is used" ./scripts/unpack-qt-seed "$seeds" "$cache"
check "its stamps are in place" test -e "$cache/.qt-done" -a -e "$cache/.sqlite-done" -a -e "$cache/.googletest-done"
check "the pkg-config prefix names the new folder" \
  grep -qxF "prefix=$cache" "$cache/lib/pkgconfig/Qt6Core.pc"
check "the cmake file names the new folder" grep -qF "\"$cache\"" "$cache/lib/cmake/Qt6Core/Extra.cmake"
check "no text file names the old folder" bash -c "! grep -rqIF '$made_in/' '$cache'"
check "a binary file is left as it was" grep -qaF "$made_in/$name" "$cache/bin/Qt6Core.dll"
host_prefix=$(sed -n 's/^HostPrefix=//p' "$cache/bin/target_qt.conf")
host_data=$(sed -n 's/^HostData=//p' "$cache/bin/target_qt.conf")
check "qt.conf's host prefix leads from bin/ to /usr" \
  test "$(realpath -m "$cache/bin/$host_prefix")" = /usr
check "qt.conf's host data leads from /usr to the folder" \
  test "$(realpath -m "/usr/$host_data")" = "$(realpath -m "$cache")"
check "nothing is left beside it" leftovers "$(dirname "$cache")"
check "a folder already there is not unpacked over" \
  bash -c "! ./scripts/unpack-qt-seed '$seeds' '$cache' 2>/dev/null"

# Seeds that are not used: each case leaves no folder and nothing beside it.
not_used() {  # not_used WHAT SEED_DIR
  local what=$1 dir=$2 target=$tmp/cache-$RANDOM/$name
  local status=0
  ./scripts/unpack-qt-seed "$dir" "$target" 2>"$tmp/why" || status=$?
  check "$what: not used (exit 1)" test "$status" -eq 1
  check "$what: says why" grep -q 'not used' "$tmp/why"
  check "$what: no folder made" test ! -e "$target"
  check "$what: nothing left beside it" leftovers "$(dirname "$target")"
}
other=$tmp/other
make_seed "$other" qt-6.4.2-mingw-ffffffffffff "${stamps[@]}"
not_used "a seed of another name" "$other"

wrong=$tmp/wrong
make_seed "$wrong" "$name" "${stamps[@]}"
echo "0000000000000000000000000000000000000000000000000000000000000000  $name.tar.xz" >"$wrong/SHA256SUMS"
not_used "a wrong checksum" "$wrong"

unlisted=$tmp/unlisted
make_seed "$unlisted" "$name" "${stamps[@]}"
echo "0000000000000000000000000000000000000000000000000000000000000000  other.tar.xz" >"$unlisted/SHA256SUMS"
not_used "a seed SHA256SUMS does not list" "$unlisted"

torn=$tmp/torn
make_seed "$torn" "$name" "${stamps[@]}"
head -c 200 "$torn/$name.tar.xz" >"$torn/cut" && mv "$torn/cut" "$torn/$name.tar.xz"
(cd "$torn" && sha256sum "$name.tar.xz" >SHA256SUMS)
not_used "a torn archive" "$torn"

unstamped=$tmp/unstamped
make_seed "$unstamped" "$name" .qt-done .sqlite-done
not_used "a seed without the GoogleTest stamp" "$unstamped"

if [ -n "$with_plan" ]; then
  # build-qt-windows's own key: a broken seed of that name leads to the build, a whole one
  # to none.
  probe=$(NORVIK_WINDOWS_CACHE=$tmp/plan-probe NORVIK_SEED_DIR=$tmp/none ./scripts/build-qt-windows --plan)
  real=$(tail -1 <<<"$probe")
  real_name=$(basename "${real#build: }")
  SQLITE_STAMP=$(sed -n 's/^sqlite: //p' <<<"$probe")
  broken=$tmp/broken
  make_seed "$broken" "$real_name" .qt-done
  out=$(NORVIK_WINDOWS_CACHE=$tmp/plan-broken NORVIK_SEED_DIR=$broken ./scripts/build-qt-windows --plan 2>&1)
  check "build-qt-windows builds when its seed is broken" grep -q "^build: $tmp/plan-broken/$real_name" <<<"$out"
  check "build-qt-windows says it builds instead" grep -q 'Building the Windows libraries' <<<"$out"
  whole=$tmp/whole
  make_seed "$whole" "$real_name" "${stamps[@]}"
  out=$(NORVIK_WINDOWS_CACHE=$tmp/plan-whole NORVIK_SEED_DIR=$whole ./scripts/build-qt-windows --plan 2>&1)
  check "build-qt-windows takes a whole seed of its name and builds nothing" \
    grep -q "^ready: $tmp/plan-whole/$real_name\$" <<<"$out"
  stale=$tmp/stale
  SQLITE_STAMP="sqlite3 0.0 -O0" make_seed "$stale" "$real_name" "${stamps[@]}"
  out=$(NORVIK_WINDOWS_CACHE=$tmp/plan-stale NORVIK_SEED_DIR=$stale ./scripts/build-qt-windows --plan 2>&1)
  check "a seed whose SQLite stamp is another's builds SQLite again" grep -q "^build: " <<<"$out"
  other_key=$tmp/otherkey
  make_seed "$other_key" qt-6.4.2-mingw-000000000000 "${stamps[@]}"
  out=$(NORVIK_WINDOWS_CACHE=$tmp/plan-other NORVIK_SEED_DIR=$other_key ./scripts/build-qt-windows --plan 2>&1)
  check "build-qt-windows ignores a seed of another key" test ! -e "$tmp/plan-other/$real_name/.qt-done"
fi

echo "qt seed: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
