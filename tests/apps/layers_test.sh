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
trap 'rm -f "$db" "${db%.fdb}.second.fdb"' EXIT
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
