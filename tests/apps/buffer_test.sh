#!/bin/sh
# A layer buffer through the host's call script on the demo database: the
# rows of a layer copied with their keys, a key changed in the buffer,
# merged back into the record it came from, saved and read back.
# Usage: buffer_test.sh VANTOR WORKDIR SCRIPT
set -u
vantor=$1
dir=$2
road=$3
db="$dir/buffer-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
out=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$road") || fail "the buffer script exited $?"
echo "$out"
[ "$out" = "$(printf '5\nКод\nTrue\n[2]\nnil\nTrue\nTrue\nНачисления на выплаты по оплате труда')" ] ||
  fail "unexpected output of the buffer script"
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$out" | grep -q "^33 *Начисления на выплаты по оплате труда" || fail "the merged key was not saved"
echo "$out" | grep -q "^rows: 5$" || fail "the merge inserted or lost rows"
echo "PASS"
