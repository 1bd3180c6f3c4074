#!/bin/sh
# Every layer of the demo database opens through the host; a document shows
# the lines of its detail after its own rows.
# Usage: demo_layers_test.sh VANTOR WORKDIR [PART PARTS]
# With PART and PARTS the layers are opened a share at a time (every PARTS-th
# layer from the PART-th), so that several processes share the work; the
# document checks run with the first share.
set -u
vantor=$1
dir=$2
part=${3:-1}
parts=${4:-1}
db="$dir/demo-layers-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
aliases=$("$vantor" --db "$db" layers | sed -n 's/^  //p') || fail "layers exited $?"
[ -n "$aliases" ] || fail "no layers"
# This share of the layers, opened by one command: each layer in turn.
share=
n=0
for alias in $aliases; do
  n=$((n + 1))
  [ $(( (n - 1) % parts + 1 )) -eq "$part" ] && share="$share $alias"
done
# shellcheck disable=SC2086
out=$("$vantor" --db "$db" --user ivanov open $share 2>&1) || fail "open: $(echo "$out" | grep '^vantor:')"
for alias in $share; do
  echo "$out" | grep -q "^layer: $alias$" || fail "open $alias printed no layer"
done
[ "$(echo "$out" | grep -c '^layer: ')" -eq "$(echo $share | wc -w)" ] || fail "a layer printed twice"
[ "$(echo "$out" | grep -c '^rows: ')" -ge "$(echo $share | wc -w)" ] || fail "a layer printed no rows"
[ "$part" -eq 1 ] || { echo "demo layers: ok"; exit 0; }

out=$("$vantor" --db "$db" open Бюджет.Заявки) || fail "open Бюджет.Заявки exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^Номер +Дата +Организация +Состояние +Сумма, руб\.$"
expect "^З-001 +15\.01\.2024 "
expect "^detail: Строки заявки \[З-001\]$"
expect "^detail: Строки заявки \[З-002\]$"
# The lines of the first request, in the section after its title.
section=$(echo "$out" | sed -n '/^detail: Строки заявки \[З-001\]$/,/^rows:/p')
echo "$section" | grep -Eq "^11001 .*10001 .*Фонд оплаты труда" || fail "line of З-001 missing"
echo "$section" | grep -Eq "^11001 .*10003 .*Абонентская плата" || fail "line of З-001 missing"
# Only its own lines: none of the other request's.
echo "$section" | grep -Eq "^11002 " && fail "a line of З-002 under З-001"
section=$(echo "$out" | sed -n '/^detail: Строки заявки \[З-002\]$/,/^rows:/p')
echo "$section" | grep -Eq "^11002 .*10005 .*Компьютеры" || fail "line of З-002 missing"
echo "$section" | grep -Eq "^11001 " && fail "a line of З-001 under З-002"

out=$("$vantor" --db "$db" open Платформа.Контроллеры.ОписаниеКонтроллеров) || fail "open controllers exited $?"
expect "^9102 +Демо\.Отрицание +1 "
expect "^9103 +Демо\.Сценарии\.Приветствие +2 "
echo "demo layers: ok"
