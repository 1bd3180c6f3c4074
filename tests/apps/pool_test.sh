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
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
rm -f "$db" "$second"
copy="$dir/pool-copy-$$"
renamed="$dir/pool-renamed-$$.fdb"
trap 'rm -rf "$db" "$second" "$copy" "$renamed" "${renamed%.fdb}.second.fdb" "$VANTOR_FIREBIRD_DIR" "$VANTOR_FIREBIRD_DIR".*' EXIT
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
# A copy under another name beside the original ("cp a.fdb b.fdb; cp
# a.second.fdb b.second.fdb") works on its own second file: a row changed
# through the pool of the copy, from another working folder, stays out of
# the original's.
cp "$db" "$renamed" && cp "$second" "${renamed%.fdb}.second.fdb" || fail "copy under another name failed"
out=$(cd / && "$vantor" --db "$renamed" --user ivanov edit Демо.Валюты --where "Код=840" --set "Наименование=Доллар копии" 2>&1) ||
  fail "edit through the pool of the copy exited $?: $out"
out=$(cd / && "$vantor" --db "$renamed" --user ivanov open Демо.Валюты 2>&1) || fail "open of the copy exited $?: $out"
echo "$out" | grep -q "Доллар копии" || fail "the copy does not show its change: $out"
out=$("$vantor" --db "$db" --user ivanov open Демо.Валюты 2>&1) || fail "open of the original exited $?: $out"
echo "$out" | grep -q "Доллар США" && ! echo "$out" | grep -q "Доллар копии" ||
  fail "the copy wrote into the original's second file: $out"
# The lock timeout reaches the pool's connections: a row of the second file
# held by another program makes the save wait that long, then say so.
hold_rows "${renamed%.fdb}.second.fdb" "LayerRef = 8170100"
out=$(VANTOR_DB_LOCK_TIMEOUT=2 "$vantor" --db "$renamed" --user ivanov edit Демо.Валюты --where "Код=978" \
  --set "Наименование=Евро копии" 2>&1)
rc=$?
release_rows
echo "$out"
[ $rc -eq 1 ] || fail "a save held beyond the lock timeout exited $rc"
echo "$out" | grep -q "^vantor: запись ждёт строк, занятых другой транзакцией (не дольше 2 с): .*pool-renamed-$$.second.fdb$" ||
  fail "the pool's connection did not take the lock timeout: $out"
# The holder is named when the monitoring tables show it to this connection.
echo "$out" | grep -Eq "запись занята другой программой( \(SYSDBA[^)]*\))? и не освободилась за 2 с" ||
  fail "no locked-row message: $out"
echo "PASS"
