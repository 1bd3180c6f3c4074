#!/bin/sh
# The running host's LayersMan answers a report dereference object over the
# project's report path provider: layer codes translate values through the
# demo layers, other codes reach the report engine's default object.
# Usage: report_deref_test.sh VANTOR WORKDIR SCRIPT
set -u
vantor=$1
dir=$2
road=$3
db="$dir/report-deref-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
out=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$road") || fail "the demo script exited $?"
echo "$out"
expected=$(printf 'Success = True\nУслуги связи\nСлои[НСИ.ВидыРасходов].Наименование\nSuccess = True\nКоммунальные услуги\nSuccess = False\n3\nСправочник.Прочее\n7')
[ "$out" = "$expected" ] || fail "unexpected output of the demo script"
echo PASS
