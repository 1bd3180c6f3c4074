#!/bin/sh
# The registry and script export and import through the host's run-script:
# the demo's script controllers go to files under the export root laid out
# by block descriptor, a registry node to a chosen file (a cancelled save
# dialog writes nothing and is no error), a file name that would leave the
# root is refused in one line, and an exported script imported into an
# empty registry file comes back; the password dialog cancelled changes
# nothing.
# Usage: registry_export_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2/registry-export-test-$$
db="$dir/demo.fdb"
src=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1 in: $out"; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$dir/config.xml"
cd "$dir" || fail "no work folder"

out=$("$vantor" --db "$db" --config config.xml run-script Платформа.Контроллеры.ВыгрузитьДравоКонтроллеры \
  ИмяКонтроллера=Демо.Удвоить,Демо.Сценарии.Приветствие 2>&1) || fail "script export exited $?: $out"
f1="out/components/Демо/Драво/Контроллеры/Демо/Удвоить.xml"
f2="out/components/Демо/Драво/Контроллеры/Демо/Сценарии/Приветствие.xml"
[ -f "$f1" ] || fail "no $f1"
[ -f "$f2" ] || fail "no $f2"
grep -q "Результат = Число \* 2;" "$f1" || fail "the script is not in $f1"

# A file name that leaves the export root is refused; nothing is written.
out=$("$vantor" --db "$db" --config config.xml run-script Платформа.Контроллеры.ВыгрузитьДравоКонтроллеры \
  ИмяКонтроллера=Демо.Удвоить 'ИмяФайла=..\..\escaped.xml' 2>&1) && fail "an escaping file name was accepted"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
expect "выходит за корень выгрузки"
[ -e escaped.xml ] || [ -e out/escaped.xml ] && fail "a file left the root"

# A registry node into a chosen file; the cancelled dialog writes nothing.
out=$("$vantor" --db "$db" --config config.xml run-script Платформа.ВыгрузитьУзелРеестра \
  'Узел=Толвар\Объекты\Контроллеры\Демо' 2>&1) || fail "cancelled export exited $?: $out"
out=$("$vantor" --db "$db" --config config.xml --answer ok,path=node.xml run-script Платформа.ВыгрузитьУзелРеестра \
  'Узел=Толвар\Объекты\Контроллеры\Демо' 2>&1) || fail "node export exited $?: $out"
[ -f node.xml ] || fail "no node.xml"
grep -q 'name="Приветствие"' node.xml || fail "the node's subnodes are not in node.xml"

# Import into an empty registry file: the script comes back.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<registry version="1"/>\n' > empty.xml
out=$("$vantor" --db "$db" --config empty.xml run-script Платформа.ЗагрузитьФайлРеестра "ИмяФайла=$f1" 2>&1) ||
  fail "import exited $?: $out"
grep -q 'name="Удвоить"' empty.xml || fail "the imported script is not in the registry file"
out=$("$vantor" --db "$db" --config empty.xml run-script Демо.Удвоить Число=21 2>&1) || fail "imported script exited $?: $out"
expect "^Результат = 42$"

# The password dialog cancelled: the user's record keeps no password.
out=$(QT_QPA_PLATFORM=offscreen "$vantor" --db "$db" run-script Платформа.ЗадатьПарольПользователю \
  --with Документ=Платформа.Права.Пользователи ПолеПользователь=ЛогинПользователя ПолеПароль=Пароль --save 2>&1) ||
  fail "cancelled password exited $?: $out"
out=$("$vantor" --db "$db" open Платформа.Права.Пользователи --fields ЛогинПользователя,Пароль 2>&1) || fail "open exited $?"
echo "$out" | grep -q '\$y\$' && fail "a password was stored: $out"
echo PASS
