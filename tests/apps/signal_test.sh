#!/bin/sh
# SIGTERM and Ctrl-C during a save: the save is rolled back, the database is
# unchanged and the host exits with 128 + the signal's number. The save is
# held inside its update by a second program locking the rows, or is long.
# Usage: signal_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
mkdir -p "$dir"
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
db="$dir/signal-test-$$.fdb"
rm -f "$db"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$VANTOR_FIREBIRD_DIR" "$VANTOR_FIREBIRD_DIR".*' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
before=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"

for sig in TERM INT; do
  hold_layer_rows "$db" "НСИ.ВидыРасходов"
  "$vantor" --db "$db" edit НСИ.ВидыРасходов --where "Код=3" --set "Наименование=прервано" 2>"$dir/signal-$$.err" &
  pid=$!
  wait_for_blocked_updates "$db" 1 || { release_rows; exit 1; }
  kill -s $sig $pid
  wait $pid
  rc=$?
  release_rows
  cat "$dir/signal-$$.err"
  case $sig in TERM) want=143 ;; INT) want=130 ;; esac
  [ $rc -eq $want ] || fail "SIG$sig during a save: exit code $rc, $want expected"
  grep -q "terminate called\|uncaught\|Aborted" "$dir/signal-$$.err" && fail "SIG$sig ended in an uncaught exception"
  after=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open after SIG$sig exited $?"
  [ "$before" = "$after" ] || fail "SIG$sig: the database changed: $after"
done

# A long save of every row of a layer of 60,000 rows, interrupted while it
# reads, changes the rows in memory and writes them: each time the program
# ends with 130 and keeps nothing.
{
  echo "set term ^;"
  echo "execute block as declare i integer = 100; begin"
  echo "  while (i < 60100) do begin"
  echo "    insert into LayerData (ID, LayerRef, IntField00, StrField00, NaturalKey, RVersion)"
  echo "      values (:i + 5000000, 1000, :i, 'строка ' || :i, :i, 1);"
  echo "    i = i + 1;"
  echo "  end"
  echo "end^"
  echo "set term ;^"
  echo "commit;"
} | FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
  isql-fb -q -ch UTF8 -user SYSDBA "$db" || fail "the rows were not added"
before=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$before" | grep -q "^rows: 60005$" || fail "rows of the long layer"
# A shell starts a background program with Ctrl-C ignored until the program
# itself takes the signal over: started with it at its default, a signal
# that comes before that (a slow start) ends the program with 130 as well.
for delay in 0.3 1 2 4; do
  env --default-signal=INT "$vantor" --db "$db" edit НСИ.ВидыРасходов --all --set "Наименование=прервано" >/dev/null 2>"$dir/signal-$$.err" &
  pid=$!
  sleep $delay
  kill -s INT $pid
  wait $pid
  rc=$?
  tail -n 1 "$dir/signal-$$.err"
  [ $rc -eq 130 ] || fail "SIGINT after $delay s of a long save: exit code $rc"
  after=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open after SIGINT exited $?"
  [ "$before" = "$after" ] || fail "SIGINT after $delay s of a long save: the database changed"
done
rm -f "$dir/signal-$$.err"
echo "PASS"
