#!/bin/sh
# The multi-database pool through the host: the demo makes its second file,
# a layer of it opens through the pool, "pool" lists the databases with
# their kinds, users and connection states and never a password, and a user
# without a record there gets no adapter.
# Usage: pool_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/pool-test-$$.fdb"
second="$dir/pool-test-$$.second.fdb"
mkdir -p "$dir"
rm -f "$db" "$second"
copy="$dir/pool-copy-$$"
trap 'rm -rf "$db" "$second" "$copy"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$vantor" create-demo-db "$db") || fail "create-demo-db exited $?"
echo "$out" | grep -q "^second database created: $second$" || fail "no second database: $out"
[ -f "$second" ] || fail "second file missing"

out=$("$vantor" --db "$db" --user ivanov open Демо.Валюты) || fail "open exited $?: $out"
echo "$out"
echo "$out" | grep -q "Доллар США" || fail "rows of the second file not shown"
echo "$out" | grep -q "^rows: 3$" || fail "three rows expected"

out=$("$vantor" --db "$db" --user ivanov open Демо.ВалютыСервис) || fail "open through the service exited $?: $out"
echo "$out" | grep -q "Евро" || fail "rows through the data service not shown"

out=$("$vantor" --db "$db" --user ivanov pool Демо.Валюты) || fail "pool exited $?: $out"
echo "$out"
echo "$out" | grep -Eq "^ДемоВторая +TolvarBase +INTRBASE +ivanov +SYSDBA +подключено +нет" || fail "second database not connected"
echo "$out" | grep -Eq "^ДемоСервис +SERVICEPORT " || fail "service port missing"
echo "$out" | grep -Eq "^ДемоСкрипт +DRAVO " || fail "workplace missing"
echo "$out" | grep -Eq "^ДемоВеб +WEBSERVICE " || fail "web service missing"
echo "$out" | grep -qi "masterkey\|парол" && fail "a password is shown"

# Said in the user's words; what the code said at --log-level 3.
out=$("$vantor" --db "$db" --user petrov --log-level 3 open Демо.Валюты 2>&1) &&
  fail "a user without record opened the layer"
echo "$out" | grep -q "^vantor: this layer's data lie in another database, which only a user registered for it reaches: give --user LOGIN of such a user$" ||
  fail "unexpected error: $out"
echo "$out" | grep -q "Невозможно создать адаптер" || fail "no detail at --log-level 3: $out"
# The second file is found beside the main one, not by the path it was made
# with: a copy of both files in another folder, opened by a relative path
# from there, reads its own second file even with the original gone.
mkdir -p "$copy"
cp "$db" "$second" "$copy/" || fail "copy failed"
mv "$second" "$second.aside"
out=$(cd "$copy" && "$vantor" --db "$(basename "$db")" --user ivanov open Демо.Валюты 2>&1)
rc=$?
mv "$second.aside" "$second"
[ $rc -eq 0 ] || fail "the copy did not open its second file: $out"
echo "$out" | grep -q "^rows: 3$" || fail "the copy's second file: $out"
echo "PASS"
