#!/bin/sh
# show Демо.РабочееМесто: the workplace's interfaces as blocks beside the
# area that shows the user interface of the current block (the requests'
# screen for the first block); the picture is drawn. A workplace screen
# without the workplace's pictures (no configuration): a clear one-line
# error, nothing shown.
# Usage: workplace_show_test.sh VANTOR WORKDIR SOURCEDIR
set -u
vantor=$1
dir=$2
src=$3
db="$dir/workplace-show-test-$$.fdb"
cfg="$dir/workplace-show-test-$$.xml"
png="$dir/workplace-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$cfg" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" --config "$cfg" show Демо.РабочееМесто --tree --png "$png") || fail "show exited $?"
echo "$out"
expect "^          TSplitPane Разделитель \"\" alClient "
expect "^            TBlockTree Селектор \"\" alLeft 0,0,120x[0-9]+"
expect "^            TPanel Подложка \"\" alClient "
# The area is filled by the requests' screen, not left empty.
expect "^              TPanel - \"\" alClient 1,1,[0-9]{3,4}x[0-9]{3}"
expect "^                TPanel ryedaktortablicy \"\" alClient "
expect "^grid grid: 12 columns, 2 rows"
expect "^  \| З-001 \| 15\.01\.2024 \|"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the workplace looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

err=$("$vantor" --db "$db" show Демо.РабочееМесто --tree 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "the workplace was shown without its pictures"
echo "$err" | head -1 | grep -q "needs --config FILE" || fail "the error does not name --config: $err"
echo PASS
