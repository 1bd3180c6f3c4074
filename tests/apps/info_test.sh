#!/bin/sh
# "info" with a database starts the layers manager and lists what its
# start-up registered; --log-level holds over the user's stored option.
# Usage: info_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/info-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
out=$("$vantor" --db "$db" --log-level 3 info) || fail "info exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^layers manager: started \(edition Толвар\)$"
expect "^log level: 3$"
expect "^factories: [0-9]+$"
expect "^  System\.Controllers$"
expect "^  System\.Vozadi$"
expect "^  Vozadi\.EntityListFactory$"
expect "^named objects: [0-9]+$"
expect "^  TQueryManager$"
expect "^registration routines run: [0-9]+$"
expect "^  uControllersDef$"
expect "^  uLayerDataAccess$"
expect "^  uViewDef$"
expect "^  uLayerVersions$"
expect "^  uNotadexSupport$"
expect "^  uStateJumpControllers$"
expect "^  uAttachedFilesControllers$"
# The server edition skips the screens' block.
out=$("$vantor" --db "$db" --edition server info) || fail "info --edition server exited $?"
expect "^  uLongTimePOPControllers$"
echo "$out" | grep -q "^  uViewDef" && fail "the server ran the screens' block"
out=$("$vantor" --db "$db" info) || fail "info exited $?"
expect "^log level: 0$"
echo "info: ok"
