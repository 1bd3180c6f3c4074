#!/bin/sh
# One Ctrl-C or SIGTERM ends a job that waits on a script or a window: a
# macro that keeps catching its own stack overflow (or retries in finally)
# and a window opened by show (offscreen) end on the first signal with
# 128 + the signal's number.
# Usage: job_signal_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/job-signal-test-$$.fdb"
macros="$dir/job-signal-test-$$.xml"
err="$dir/job-signal-test-$$.err"
mkdir -p "$dir"
# A screen run keeps what it saved (a grid's state) in its --config file:
# the runs here work on a copy, never on the one in the source tree.
config_copy="$dir/job-signal-config-$$.xml"
cp "$config" "$config_copy" || { echo "FAIL: no demo configuration"; exit 1; }
config=$config_copy
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$macros" "$err"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# Sends the signal $1 to $pid after $3 seconds (one by default) and waits
# at most 30 s for the program to end; its exit code goes to $rc.
signal_and_wait() {
  sleep "${3:-1}"
  kill -s "$1" $pid
  n=0
  while kill -0 $pid 2>/dev/null; do
    n=$((n + 1))
    [ $n -le 300 ] || { kill -KILL $pid; fail "SIG$1 did not end the job: $2"; }
    sleep 0.1
  done
  wait $pid
  rc=$?
  cat "$err"
}
want() { case $1 in TERM) echo 143 ;; INT) echo 130 ;; esac; }

for macro in 'function f(n) { try { return f(n + 1) + 1; } catch (e) { return f(n + 1); } } Сумма = f(0);' \
             'function g(n) { try { return g(n + 1); } finally { g(n + 1); } } Сумма = g(0);'; do
  sed "s#Сумма = (А [|][|] 0) + (Б [|][|] 0);#$macro#" "$config" > "$macros"
  grep -qF "$macro" "$macros" || fail "no macro made of: $macro"
  for sig in INT TERM; do
    # On a slow machine (a sanitizer build under load) the signal can come
    # before the script runs (the program still starting, the database still
    # opening): that run is repeated with a longer wait.
    for delay in 1 3 8; do
      env --default-signal=INT "$vantor" --db "$db" --config "$macros" run-script 'Сценарии\Итоги' >/dev/null 2>"$err" &
      pid=$!
      signal_and_wait $sig "$macro" $delay
      [ $rc -eq "$(want $sig)" ] || fail "SIG$sig during a retrying script: exit code $rc"
      grep -q "скрипт прерван по отмене" "$err" && break
    done
    grep -q "скрипт прерван по отмене" "$err" || fail "SIG$sig: the script was not reported as interrupted"
  done
done

for target in controls НСИ.ВидыРасходов; do
  for sig in TERM INT; do
    QT_QPA_PLATFORM=offscreen env --default-signal=INT "$vantor" --db "$db" show "$target" >/dev/null 2>"$err" &
    pid=$!
    signal_and_wait $sig "show $target"
    [ $rc -eq "$(want $sig)" ] || fail "SIG$sig to the window of $target: exit code $rc"
  done
done
echo PASS
