#!/bin/sh
# The host creates registered objects by ProgID and calls them: one call,
# a call script from a file and from standard input, the listing of an
# object's members; unknown ProgIDs and members fail with a clear message.
# Usage: com_call_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
mkdir -p "$dir"
script="$dir/com-call-$$.txt"
trap 'rm -f "$script"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$vantor" call Vozadi.ComProbe Add 1 -2) || fail "call exited $?"
[ "$out" = "-1" ] || fail "Add 1 -2 gave: $out"
out=$("$vantor" call mirvel.ComProbe Add 1 2 C:=10) || fail "named call exited $?"
[ "$out" = "13" ] || fail "named call gave: $out"
out=$("$vantor" call Vozadi.ComProbe Swap 1 'два') || fail "swap exited $?"
[ "$out" = "$(printf 'A = два\nB = 1')" ] || fail "by-reference output: $out"
out=$("$vantor" call mirvel.ComProbe CallOther Vozadi.ComProbe ServerName) || fail "cross call exited $?"
[ "$out" = "Vozadi" ] || fail "cross call gave: $out"
# A project item is initialized before the call.
out=$("$vantor" call Vozadi.ComProbe Initialized) || fail "Initialized exited $?"
[ "$out" = "True" ] || fail "the object was not initialized: $out"

err=$("$vantor" call Vozadi.NoSuchClass Add 2>&1 >/dev/null)
rc=$?
[ $rc -eq 1 ] || fail "unknown ProgID exited $rc"
echo "$err" | grep -q 'Класс "Vozadi.NoSuchClass" не зарегистрирован' || fail "unknown ProgID message: $err"
err=$("$vantor" call Vozadi.ComProbe Nope 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "unknown member did not fail"
echo "$err" | grep -q 'Неизвестное имя "Nope"' || fail "unknown member message: $err"
err=$("$vantor" call Vozadi.ComProbe Raise 'нет данных' 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an error inside did not fail"
echo "$err" | grep -q 'нет данных' || fail "error message: $err"
"$vantor" call Vozadi.ComProbe 2>/dev/null
[ $? -eq 2 ] || fail "call without member was not refused"

cat > "$script" <<'END'
# one object, several calls
Value = 'Смета'
Value
Item 2 = 7
Item 2
Grid Cols:=3
END
out=$("$vantor" call-script Vozadi.ComProbe "$script") || fail "call-script exited $?"
[ "$out" = "$(printf 'Смета\n7\n[[11, 12, 13], [21, 22, 23]]')" ] || fail "call-script output: $out"
out=$(printf 'Add 2 3\nBad line "\n' | "$vantor" call-script Vozadi.ComProbe 2>&1)
[ $? -eq 1 ] || fail "a bad script line did not fail"
echo "$out" | grep -q 'строка 2' || fail "bad script message: $out"
out=$(printf 'Add 2 3\nRaise oops\nAdd 1 1\n' | "$vantor" call-script Vozadi.ComProbe - 2>&1)
[ $? -eq 1 ] || fail "a failing call did not fail the script"
echo "$out" | grep -q '^5$' || fail "the first call did not run: $out"
echo "$out" | grep -q 'строка 2: TComProbe.Raise: oops' || fail "failing call message: $out"
echo "$out" | grep -q '^2$' && fail "the script went on after a failure"

out=$("$vantor" describe Vozadi.ComProbe) || fail "describe exited $?"
echo "$out" | grep -q '^  interface IComProbe {7D3E1A52-96B4-4C0F-A8E1-3B5F2D9C6A70} (default)$' || fail "describe: $out"
echo "$out" | grep -q '^    2    function Add(A: I4; B: I4; C: I4 = 0): I4$' || fail "describe members: $out"
echo "$out" | grep -q '^  threading: Apartment$' || fail "describe threading: $out"
out=$("$vantor" describe) || fail "describe (all) exited $?"
echo "$out" | grep -q '^mirvel.ComProbe ' || fail "class list: $out"
# The library's main block registers the project section.
echo "$out" | grep -Eq '^Vozadi.VizaZover +Single' || fail "class list without the section: $out"
out=$("$vantor" describe Vozadi.VizaZover) || fail "describe of the section exited $?"
echo "$out" | grep -q '^  CLSID: {12F5694B-B347-4D5E-B25E-138C2A673534}$' || fail "describe section: $out"
echo "$out" | grep -q '^  factory: ActiveX form' || fail "describe section factory: $out"
"$vantor" describe Vozadi.Nope 2>/dev/null
[ $? -eq 1 ] || fail "describe of an unknown ProgID did not fail"
echo "PASS"
