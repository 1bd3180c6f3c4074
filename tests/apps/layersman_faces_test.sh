#!/bin/sh
# A call script on the demo database reaches the enumeration store, a
# layer's rows with enumeration names, a template expanded with a layer's
# context and record links made between two layers' current records, saved
# with the layer and listed.
# Usage: layersman_faces_test.sh VANTOR WORKDIR SCRIPT
set -u
vantor=$1
dir=$2
road=$3
db="$dir/layersman-faces-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
out=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$road") || fail "the script exited $?"
echo "$out"
expected='Отправлена
Черновик=1,Отправлена=2,Утверждена=3
True
Отправлена
Заявки за 2024 год
True
True
True
False
5'
[ "$out" = "$expected" ] || fail "unexpected output of the script"
out=$("$vantor" --db "$db" open НСИ.Организации --where ИНН=7701000002 --record-links) || fail "open exited $?"
echo "$out" | grep -q "^11002/Бюджет\.Заявки -> 10102/НСИ\.Организации type 5$" || fail "the link was not saved"
echo "PASS"
