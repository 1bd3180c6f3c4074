#!/bin/sh
# The host program starts the layers manager over a database and lists the
# aliases of its layers; the edition can be set; bad input is refused.
# Usage: layers_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/layers-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$dir/layers-test-$$.xml"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

created=$("$vantor" create-demo-db "$db") || fail "create-demo-db exited $?"
nlayers=$(echo "$created" | sed -n 's|^demo database created: .* (\([0-9][0-9]*\) layers, .*|\1|p')
[ -n "$nlayers" ] || fail "unexpected create output: $created"

out=$("$vantor" --db "$db" layers) || fail "layers exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^edition: Толвар$"
expect "^aliases: $nlayers$"
expect "^  Платформа\.Контроллеры\.ОписаниеКонтроллеров$"
expect "^  НСИ\.Организации$"
expect "^  Платформа\.Свойства$"
# In the order of the upper-cased aliases.
first=$(echo "$out" | sed -n 3p)
[ "$first" = "  Бюджет.Заявки" ] || fail "first alias: $first"

# The accounting registers follow, layers of their own kind opened by
# alias too.
expect "^registers: 2$"
[ "$(echo "$out" | sed -n '/^registers: /,$p' | sed -n 's/^  //p' | tr '\n' ' ')" = "Демо.Регистр Демо.РегистрРасходов " ] ||
  fail "registers: $(echo "$out" | sed -n '/^registers: /,$p')"

# A mistyped alias gets the nearest aliases (of layers and registers) in
# every command that takes one.
for cmd in "open Бюджет.Заявкии" "edit Бюджет.Заявкии --where Номер=З-001 --set Сумма=1" \
  "export Бюджет.Заявкии --out $dir/layers-test-$$.xml" "fields Бюджет.Заявкии" "calc Бюджет.Заявкии" \
  "run-script Демо.Удвоить --layer Бюджет.Заявкии" "open Демо.Регистрр"; do
  # shellcheck disable=SC2086
  err=$("$vantor" --db "$db" $cmd 2>&1 >/dev/null) && fail "$cmd accepted"
  echo "$err" | grep -Eq "ближайшие: (Бюджет\.Заявки|Демо\.Регистр)(,|$)" || fail "$cmd: no nearest alias: $err"
done

out=$("$vantor" --db "$db" --edition KELV layers) || fail "layers --edition exited $?"
expect "^edition: Кельв$"
out=$("$vantor" --db "$db" --edition server layers) || fail "layers --edition server exited $?"
expect "^edition: СерверКельв$"

"$vantor" --edition nosuch layers 2>/dev/null
[ $? -eq 2 ] || fail "a bad edition was not refused"
"$vantor" layers 2>/dev/null
[ $? -eq 2 ] || fail "layers without a database was not refused"
"$vantor" --db "$dir/no-such-$$.fdb" layers 2>/dev/null
[ $? -eq 1 ] || fail "a missing database did not fail the job"
echo "layers: ok"
