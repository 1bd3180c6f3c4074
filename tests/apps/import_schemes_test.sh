#!/bin/sh
# Import schemes through the host: the demo scheme's parities in the order
# of the scheme (the name found ignoring letter case), a missing scheme
# refused in one line, and --generate: the scheme's controller described
# once however often it is generated, its macro printed and kept in the
# --config file, from where the controller runs (and fails on the first
# parity controller, which nobody generated); schemes and parities made by
# name through the object factory. The server edition, which has
# no import schemes, is not the demo database's.
# Usage: import_schemes_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
mkdir -p "$dir"
db="$dir/import-test-$$.fdb"
cfg="$dir/import-test-$$.xml"
rm -f "$db" "${db%.fdb}.second.fdb"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
src=$(cd "$(dirname "$0")/../.." && pwd)
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

for name in Импорт.Сметы импорт.СМЕТЫ; do
  out=$("$vantor" --db "$db" import-schemes "$name") || fail "import-schemes $name exited $?"
  expected="scheme: Импорт.Сметы
parities: 2
  1. Импорт.Сметы.ВидыРасходов: НСИ.ВидыРасходов -> НСИ.ВидыРасходов (update 1, insert 0)
  2. Импорт.Сметы.Заявки: Бюджет.Заявки -> Бюджет.Заявки (update 1, insert 1)
     area: Строки -> Строки"
  [ "$out" = "$expected" ] || fail "parities of $name: $out"
done

# A scheme and a document parity are objects of the factory by their names,
# as a macro or a controller asks for them; an unknown name gives nothing.
for case in "Импорт.Сметы|<TImportSchemeDef>" "импорт.сметы.заявки|<TDocsParityDef>" "Импорт.Нет|null"; do
  out=$("$vantor" --db "$db" run-script Платформа.СоздатьОбъект "ИмяОбъекта=${case%%|*}") || fail "creating ${case%%|*} exited $?"
  echo "$out" | grep -qxF "Объект = ${case#*|}" || fail "creating ${case%%|*}: $out"
done

# Refusals: one line each, nothing printed on standard output.
check_refusal() {
  want_rc=$1 want_err=$2
  shift 2
  out=$("$vantor" "$@" 2>"$dir/err-$$")
  rc=$?
  err=$(cat "$dir/err-$$")
  rm -f "$dir/err-$$"
  [ $rc -eq "$want_rc" ] || fail "$*: exit code $rc, wanted $want_rc"
  [ -z "$out" ] || fail "$*: printed $out"
  echo "$err" | head -1 | grep -qF "$want_err" || fail "$*: message $err"
}
check_refusal 1 "vantor: Схема импорта под названием Нет \"такой\" отсутствует" --db "$db" import-schemes 'Нет "такой"'
check_refusal 2 "import-schemes needs one argument" --db "$db" import-schemes
check_refusal 2 "import-schemes needs one argument" --db "$db" import-schemes А Б
check_refusal 2 "layers takes no --generate" --db "$db" layers --generate
check_refusal 2 "the database belongs to the edition tolvar" --db "$db" --edition server import-schemes Импорт.Сметы

# Generated twice: one description, the macro printed and kept in the file.
for pass in 1 2; do
  out=$("$vantor" --db "$db" --config "$cfg" import-schemes Импорт.Сметы --generate) || fail "--generate exited $?"
  echo "$out" | grep -qx "controller: Импорт.СметыКонтроллер" || fail "no controller: $out"
  echo "$out" | grep -qx 'key: Толвар\\Объекты\\Контроллеры\\Импорт' || fail "no key: $out"
  echo "$out" | grep -qx "procedure: СметыКонтроллер" || fail "no procedure: $out"
  echo "$out" | grep -qx "  function СметыКонтроллер(Параметры) {" || fail "no function: $out"
  first=$(echo "$out" | grep -n 'ВызватьКонтроллер("Импорт.Сметы.ВидыРасходовКонтроллер", ПараметрыВызова);' | cut -d: -f1)
  second=$(echo "$out" | grep -n 'ВызватьКонтроллер("Импорт.Сметы.ЗаявкиКонтроллер", ПараметрыВызова);' | cut -d: -f1)
  [ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] || fail "calls out of order: $out"
  [ "$(echo "$out" | tail -1)" = "  return СметыКонтроллер(Параметры);" ] || fail "last line: $out"
  rows=$("$vantor" --db "$db" open Платформа.Контроллеры.ОписаниеКонтроллеров --where Наименование=Импорт.СметыКонтроллер)
  echo "$rows" | grep -qx "rows: 1" || fail "pass $pass: descriptions $rows"
done
grep -q 'name="СметыКонтроллер" kind="7"' "$cfg" || fail "the macro is not in the configuration file"

out=$("$vantor" --db "$db" --config "$cfg" run-script Импорт.СметыКонтроллер 2>&1)
rc=$?
[ $rc -eq 1 ] || fail "the generated controller exited $rc: $out"
echo "$out" | grep -qF 'контроллер "Импорт.Сметы.ВидыРасходовКонтроллер" не зарегистрирован' || fail "run: $out"
echo "PASS"
