#!/bin/sh
# The rights on "Бюджет.Заявки" hold on every road a user has to the data.
# The economists (petrov, ivanov) see only the requests in state 1 (З-002),
# sidorova, in no group, sees both: through open, export, a controller given
# the layer, a call script and the request screen opened without --layer;
# the lines opened on their own are those of the requests seen.
# petrov's own record refuses him every change of the requests and of their
# lines, sidorova has no record that grants one: each refused change names
# the right and leaves the stored tables as they were. ivanov's change is
# saved and carries his login as "Изменил"; a request he cannot see he
# cannot reach. A command line cannot switch a rights parameter off, take
# another edition than the database's, or name a user the database does not
# know.
# Usage: rights_roads_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
db="$dir/rights-roads-test-$$.fdb"
calls="$dir/rights-roads-test-$$.txt"
# The screens save their grids' state into the configuration: a copy.
config="$dir/rights-roads-test-$$.xml"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$calls" "$config"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

cp "$3" "$config" || fail "no demo configuration"
. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
as() {
  who=$1
  shift
  "$vantor" --db "$db" --config "$config" --user "$who" "$@"
}
# The stored requests with their lines and their bookkeeping fields, as
# nobody's run reads them.
snapshot() { "$vantor" --db "$db" open Бюджет.Заявки && "$vantor" --db "$db" export Бюджет.Заявки; }
# A call script over the requests: the lines given ("\n" between them)
# after the layer is read.
script() {
  printf '%s\n' "@layer = CreateLayerByAlias Бюджет.Заявки" "@vars = new Vantor.Variables" \
    "@layer.SelectData @vars" "@data = @layer.LayerData" > "$calls"
  printf '%b\n' "$1" >> "$calls"
}
sort_layers=Платформа.Слои.СортировкаСлоевПоЗависимостям

# Reading: user, the requests he sees (count), one he sees, one he does not
# (- none), the request lines he sees opened on their own.
while read -r who count seen unseen lines; do
  out=$(as "$who" open Бюджет.Заявки) || fail "$who: open exited $?"
  echo "$out" | grep -q "^rows: $count$" || fail "$who: open shows other than $count requests"
  echo "$out" | grep -q "^$seen " || fail "$who: open hides $seen"
  [ "$unseen" = - ] || ! echo "$out" | grep -q "^$unseen " || fail "$who: open shows $unseen"
  out=$(as "$who" open Бюджет.Заявки.Строки) || fail "$who: open of the lines exited $?"
  echo "$out" | grep -q "^rows: $lines$" || fail "$who: open shows other than $lines lines"
  out=$(as "$who" export Бюджет.Заявки | iconv -f windows-1251 -t utf-8) || fail "$who: export exited $?"
  [ "$(echo "$out" | grep -c ' ID="')" = "$count" ] || fail "$who: export writes other than $count requests"
  [ "$unseen" = - ] || ! echo "$out" | grep -q "\"$unseen\"" || fail "$who: export writes $unseen"
  out=$(as "$who" run-script $sort_layers Слои=Бюджет.Заявки --layer Бюджет.Заявки) || fail "$who: run-script exited $?"
  echo "$out" | grep -Eq "^Слой = <layer Бюджет\.Заявки, $count rows?>$" || fail "$who: run-script: $out"
  script "@data.RecordCount"
  out=$(as "$who" call-script Vozadi.LayersMan "$calls") || fail "$who: call script exited $?"
  [ "$out" = "$count" ] || fail "$who: the call script counts $out requests"
  out=$(as "$who" show Демо.Заявки --tree) || fail "$who: show exited $?"
  echo "$out" | grep -m1 "^grid grid: " | grep -q " $count rows$" || fail "$who: the screen shows other than $count requests"
  echo "$who reads: ok"
done <<'TABLE'
petrov 1 З-002 З-001 2
ivanov 1 З-002 З-001 2
sidorova 2 З-001 - 4
TABLE

# Refused changes: user, road, what. Each names the right; none is stored.
before=$(snapshot) || fail "snapshot exited $?"
send="Отправить на рассмотрение"
while IFS='|' read -r who road what; do
  case $road in
    edit) eval "set -- $what"; err=$(as "$who" edit "$@" 2>&1 >/dev/null) ;;
    jump) err=$(as "$who" jump Бюджет.Заявки --scheme Демо.СогласованиеЗаявок --action "$send" --where "Номер=$what" 2>&1 >/dev/null) ;;
    script) script "$what"; err=$(as "$who" call-script Vozadi.LayersMan "$calls" 2>&1 >/dev/null) ;;
  esac
  rc=$?
  [ $rc -eq 1 ] || fail "$who $road $what: exit $rc"
  echo "$err" | grep -q "Нет прав на изменение данных слоя Бюджет\.Заявки$" || fail "$who $road $what: $err"
  echo "$who $road refused: ok"
done <<'TABLE'
petrov|edit|Бюджет.Заявки --where Номер=З-002 --set Сумма=1
petrov|edit|Бюджет.Заявки --where Номер=З-002 --delete
petrov|edit|Бюджет.Заявки --new --set Номер=З-009 --set Дата=01.03.2024 --set Организация=10102
petrov|edit|Бюджет.Заявки.Строки --where Заявка=11002 --where ВидРасходов=10005 --set Количество=9
petrov|edit|Бюджет.Заявки.Строки --new --set Заявка=11002 --set ВидРасходов=10004 --set Количество=1
petrov|edit|Бюджет.Заявки.Строки --where Заявка=11002 --where ВидРасходов=10005 --delete
petrov|jump|З-002
petrov|script|@data.Locate Номер З-002 \n@data.FieldValue Сумма = 5 \n@data.Post \n@layer.Commit
petrov|script|@data.Locate Номер З-002 \n@data.Delete \n@layer.Commit
sidorova|edit|Бюджет.Заявки --where Номер=З-001 --set Сумма=1
sidorova|script|@data.Locate Номер З-001 \n@data.Delete \n@layer.Commit
TABLE
after=$(snapshot) || fail "snapshot exited $?"
[ "$before" = "$after" ] || fail "a refused change reached the tables"

# ivanov's change is his; the request he cannot see he cannot reach.
as ivanov edit Бюджет.Заявки --where Номер=З-002 --set Сумма=2 >/dev/null || fail "ivanov's edit exited $?"
out=$("$vantor" --db "$db" open Бюджет.Заявки --where Номер=З-002 --text '[<!--%%Поле.UpdaterUser%-->]') ||
  fail "open --text exited $?"
echo "$out" | grep -q "^\[ivanov\]$" || fail "Изменил is not ivanov: $out"
out=$(as ivanov edit Бюджет.Заявки --where Номер=З-001 --set Сумма=2 2>&1)
[ $? -eq 1 ] || fail "ivanov's edit of З-001 must find nothing: $out"
echo "$out" | grep -q "^vantor: edit: no row of Бюджет.Заявки matches --where Номер=З-001$" || fail "ivanov reached З-001: $out"

# What a command line may not bind: exit 2, one line, nothing run.
while IFS='|' read -r args message; do
  eval "set -- $args"
  err=$("$vantor" --db "$db" "$@" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 2 ] || fail "$args: exit $rc"
  echo "$err" | grep -q "$message" || fail "$args: $err"
done <<'TABLE'
--user sidorova open Демо.Сметы --ctx '$FacialAccRights.Disable=0'|^vantor: --ctx cannot set the rights parameter "\$FacialAccRights.Disable"$
--edition server open Демо.Сметы|^vantor: --edition server: the database belongs to the edition tolvar$
--user nosuch open Бюджет.Заявки|^vantor: --user nosuch: the database has no such user$
TABLE
echo PASS
