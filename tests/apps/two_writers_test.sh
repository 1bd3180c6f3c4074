#!/bin/sh
# Two host processes save the same row of one embedded database file at the
# same moment: exactly one save wins, the other fails with the engine's
# conflict, and nothing else of the layer is lost. A writer held longer than
# its lock timeout says so and gives up; the engine's page cache is a
# setting checked before the file is opened. The two saves are started
# while a third program holds the rows, so that both are under way when the
# rows are released.
# Usage: two_writers_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
mkdir -p "$dir"
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
db="$dir/writers-test-$$.fdb"
rm -f "$db"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$VANTOR_FIREBIRD_DIR" "$VANTOR_FIREBIRD_DIR".* "$dir"/writer-$$-*' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# Two programs at once on one file, both reading.
"$vantor" --db "$db" open НСИ.ВидыРасходов >"$dir/writer-$$-r1" &
r1=$!
"$vantor" --db "$db" open НСИ.ВидыРасходов >"$dir/writer-$$-r2" &
r2=$!
wait $r1 || fail "first reader exited $?"
wait $r2 || fail "second reader exited $?"
cmp -s "$dir/writer-$$-r1" "$dir/writer-$$-r2" || fail "the readers saw different rows"

hold_layer_rows "$db" "НСИ.ВидыРасходов"
"$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=3" --set "Наименование=Первый" >"$dir/writer-$$-a" 2>&1 &
a=$!
"$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=3" --set "Наименование=Второй" >"$dir/writer-$$-b" 2>&1 &
b=$!
wait_for_blocked_updates "$db" 2 || {
  release_rows
  cat "$dir/writer-$$-a" "$dir/writer-$$-b" "$VANTOR_FIREBIRD_DIR.isql.log"
  exit 1
}
release_rows
wait $a
ra=$?
wait $b
rb=$?
cat "$dir/writer-$$-a" "$dir/writer-$$-b"
if [ $ra -eq 0 ] && [ $rb -ne 0 ]; then winner="Первый"
elif [ $rb -eq 0 ] && [ $ra -ne 0 ]; then winner="Второй"
else fail "exactly one save must win (exit codes $ra and $rb)"
fi
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$out"
echo "$out" | grep -q "^3 *$winner$" || fail "the winner's value $winner is not stored"
echo "$out" | grep -q "^rows: 5$" || fail "rows lost"

# A writer that meets rows another program holds says that it waits and
# gives up after the lock timeout saying who holds the row, keeping nothing.
before=$out
hold_layer_rows "$db" "НСИ.ВидыРасходов"
VANTOR_DB_LOCK_TIMEOUT=2 "$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=3" --set "Наименование=Третий" \
  >"$dir/writer-$$-c" 2>&1
rc=$?
release_rows
cat "$dir/writer-$$-c"
[ $rc -eq 1 ] || fail "a writer held beyond its lock timeout exited $rc"
grep -q "^vantor: запись ждёт строк, занятых другой транзакцией (не дольше 2 с)" "$dir/writer-$$-c" ||
  fail "the writer did not say that it waits"
# The holder is named when the engine's monitoring tables show it to this
# connection; the rest of the line always stands.
grep -Eq "^vantor: запись занята другой программой( \(SYSDBA[^)]*\))? и не освободилась за 2 с: $db$" "$dir/writer-$$-c" ||
  fail "the writer did not say that the row stayed locked"
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
[ "$out" = "$before" ] || fail "the writer that gave up changed the layer: $out"
# The lock timeout is a whole number of seconds.
for bad in abc -1 3601 1.5; do
  err=$(VANTOR_DB_LOCK_TIMEOUT=$bad "$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=3" \
    --set "Наименование=Четвёртый" 2>&1) && fail "lock timeout $bad accepted"
  echo "$err" | grep -q "lock timeout must be a whole number of seconds from 0 to 3600" ||
    fail "lock timeout $bad: $err"
done
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
[ "$out" = "$before" ] || fail "a bad lock timeout changed the layer: $out"
# The programs above shared the engine's configuration with its page cache
# of each connection; the number of pages is a whole number in the
# engine's bounds.
grep -qx "DefaultDbCachePages = 2048" "$VANTOR_FIREBIRD_DIR/firebird.conf" ||
  fail "the engine's page cache: $(grep Cache "$VANTOR_FIREBIRD_DIR/firebird.conf")"
for bad in abc 49 131073; do
  err=$(VANTOR_DB_CACHE_PAGES=$bad "$vantor" --db "$db" open НСИ.ВидыРасходов 2>&1) && fail "page cache $bad accepted"
  [ "$err" = "vantor: FirebirdCachePages: the page cache (VANTOR_DB_CACHE_PAGES) must be a whole number of pages from 50 to 131072, got \"$bad\"" ] ||
    fail "page cache $bad: $err"
done
echo "PASS"
