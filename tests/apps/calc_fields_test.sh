#!/bin/sh
# Calculated fields of the calculated demo layer through the host's call
# script on the demo database: a record's price and price with the mark-up
# follow its quantity and sum.
# Usage: calc_fields_test.sh VANTOR WORKDIR SCRIPT
set -u
vantor=$1
dir=$2
road=$3
db="$dir/calc-fields-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db" "$dir/calc-fields-test-$$.second.fdb"
trap 'rm -f "$db" "$dir/calc-fields-test-$$.second.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
out=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$road") || fail "the calculated fields script exited $?"
echo "$out"
[ "$out" = "$(printf '25\n30\n20\n24\n120')" ] || fail "unexpected output of the calculated fields script"
echo "PASS"
