#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-names over small trees of one file each: a T-class or Unt unit outside the
# legacy names fails, printed with its place; the legacy names, T-names in comments and
# strings, and names that merely begin with T or Unt pass.
# Usage: tests/scripts/test_check_names.sh
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0
n=0

# case WHAT FILE TEXT EXPECTED: EXPECTED is "pass", or the line check-names prints for it
# (the file's path inside the tree, a colon, and what it names).
case_() {
  local what=$1 file=$2 text=$3 expected=$4
  n=$((n + 1))
  local tree=$tmp/tree$n
  mkdir -p "$(dirname "$tree/$file")"
  printf '%s\n' "$text" >"$tree/$file"
  local out status
  out=$("$root/scripts/check-names" "$tree" 2>&1)
  status=$?
  if [ "$expected" = pass ]; then
    if [ "$status" -eq 0 ]; then passed=$((passed + 1)); return; fi
  elif [ "$status" -eq 1 ] && grep -qxF "$tree/$expected" <<<"$out"; then
    passed=$((passed + 1))
    return
  fi
  failed=$((failed + 1))
  echo "FAILED: $what (exit $status, expected $expected):" >&2
  echo "$out" >&2
}

case_ "a class outside the list" results/Model.h 'class TResultGrid : public QObject {' \
  'results/Model.h:1: TResultGrid'
case_ "a struct, after another line" widgets/Pie.h $'#pragma once\nstruct TChartSlice {' \
  'widgets/Pie.h:2: TChartSlice'
case_ "a forward declaration" app/Main.h 'class TSearchField;' 'app/Main.h:1: TSearchField'
case_ "an enum class" scan/Kind.h 'enum class TStoreKind : int { a };' 'scan/Kind.h:1: TStoreKind'
case_ "a type alias" app/Alias.h 'using TRows = int;' 'app/Alias.h:1: TRows'
case_ "a typedef" app/Old.h 'typedef unsigned TCount;' 'app/Old.h:1: TCount'
case_ "the second class of a line" app/Two.h 'class TFrmMain; class TPane;' 'app/Two.h:1: TPane'
case_ "a class in a .cpp file" app/Main.cpp 'namespace { class TBevel {}; }' 'app/Main.cpp:1: TBevel'
case_ "a unit outside the list" app/UntExtras.cpp '' 'app/UntExtras.cpp: unit UntExtras'
case_ "a legacy unit in the wrong case" app/UntWaterEffect.h '' \
  'app/UntWaterEffect.h: unit UntWaterEffect'
case_ "a unit of a lower-case first letter" app/untAbout.h '' 'app/untAbout.h: unit untAbout'

case_ "the legacy classes and type" app/UntMain.h \
  $'class TFrmMain : public QWidget {\nclass TScanThread::JobEvents : public ScanEvents {\nusing TWaterDamping = quint8;\nfriend class TFrmKey;' pass
case_ "the legacy units" app/UntMain.cpp '' pass
case_ "the water effect's unit" app/untWaterEffect.cpp '' pass
case_ "a T-class in a comment" app/A.h $'// class TOld was here\nint a; // struct TOld\n/* class TOld */\n * class TOld' pass
case_ "a T-class in a string" app/B.cpp 'auto s = "class TOld"; auto c = '"'"'T'"'"';' pass
case_ "a using declaration of a member" tests/C.cpp '  using TScanThread::run;' pass
case_ "names that begin with T" app/D.h $'class Text;\nstruct Tally {};\nint TEST_CLASS;\nclass BTree;' pass
case_ "a template parameter T" app/E.h 'template <class T> struct Box {};' pass
case_ "a file that begins with Unt" app/Until.cpp '' pass

echo "check-names: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
