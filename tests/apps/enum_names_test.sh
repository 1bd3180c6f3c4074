#!/bin/sh
# Enumeration names through the host's call script on the demo database:
# the registered controller hands back a copy of the rows of
# "Бюджет.Заявки" with the state names; the layer keeps its codes.
# Usage: enum_names_test.sh VANTOR WORKDIR SCRIPT
set -u
vantor=$1
dir=$2
road=$3
db="$dir/enum-names-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db" "$dir/enum-names-test-$$.second.fdb"
trap 'rm -f "$db" "$dir/enum-names-test-$$.second.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
out=$("$vantor" --db "$db" call-script Vozadi.LayersMan "$road") || fail "the enumeration names script exited $?"
echo "$out"
[ "$out" = "$(printf '2\nTrue\nОтправлена\nTrue\nЧерновик\nTrue\n2')" ] ||
  fail "unexpected output of the enumeration names script"
echo "PASS"
