#!/bin/sh
# Components as files through run-script: the reader writes the records of
# a demo layer as component files under the export root (the system
# property "Платформа.Разработка.ПутьЭкспортаОписанийКомпонентов", in the
# demo out/components); the first import of that folder, chosen with
# --answer path=DIR, reads them into another database, where they read back
# equal, and hands the registry file beside them to the registry, asking
# nothing else. A file that does not read stops the import naming it.
# Usage: component_files_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2/component-files-test-$$
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
. "$(dirname "$0")/demo_db_copy.sh"
one="$dir/one.fdb"
two="$dir/two.fdb"
demo_db_copy "$one" || fail "no copy of the demo database"
demo_db_copy "$two" || fail "no second copy of the demo database"
isql() {  # DB, SQL on standard input
  FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
    isql-fb -q -ch UTF8 -user SYSDBA "$1" || fail "isql exited $?"
}
rows() {  # DB -> contracts:stages
  printf "set heading off;\nselect (select count(*) from LayerData where LayerRef = 8718000) || ':' || (select count(*) from LayerData where LayerRef = 8718010) from rdb\$database;\n" |
    isql "$1" | tr -d ' \n'
}
keyed() { iconv -f windows-1251 -t utf-8 "$1" | sed 's/ ID="[-0-9]*"//g'; }
cd "$dir" || fail "no work folder"

# The reader: one component file per contract under the export root.
out=$("$vantor" --db "$one" run-script Платформа.Синхронизация.ЭкспортИмпорт.ВнешнееЧтениеКомпонентов \
  --layer Демо.Обмен.Договоры ИспользоватьФайловуюСистему=true \
  СохранениеКомпонента=Платформа.Синхронизация.ЭкспортИмпорт.ЭкспортДокументаВФайл 2>&1) ||
  fail "the reader exited $?: $out"
echo "$out" | grep -q '^ТипЭкспорта = 0$' || fail "the export type is not 0: $out"
file="out/components/Компоненты/Д-1.xml"
[ -f "$file" ] || fail "no component file: $(find out -type f)"
utf8=$(iconv -f windows-1251 -t utf-8 "$file") || fail "the component is no windows-1251"
echo "$utf8" | grep -q '<Компонент .*Владелец="Вантор" Класс="Демо.Обмен.Договоры" Имя="Д-1"' ||
  fail "the component's root: $utf8"

# A registry file beside the components.
cat > out/components/registry.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<registry version="1"><node name="Толвар"><node name="Сценарии"><entry name="Компонентный" kind="7">Результат = 1;</entry></node></node></registry>
XML
printf '<?xml version="1.0" encoding="UTF-8"?>\n<registry version="1"/>\n' > cfg.xml

# The second database has no contract; the first import brings it back.
printf "delete from LayerData where LayerRef in (8718000, 8718010);\ncommit;\n" | isql "$two"
[ "$(rows "$two")" = "0:0" ] || fail "the second database still has contracts"
out=$("$vantor" --db "$two" --config cfg.xml --answer "path=$dir/out/components" \
  run-script Платформа.Синхронизация.ЭкспортИмпорт.Импорт 2>&1) || fail "the first import exited $?: $out"
[ "$(rows "$two")" = "1:2" ] || fail "rows after the first import: $(rows "$two")"
grep -q 'name="Компонентный"' cfg.xml || fail "the registry file was not loaded: $(cat cfg.xml)"
"$vantor" --db "$one" export Демо.Обмен.Договоры --out one.xml >/dev/null || fail "export of one exited $?"
"$vantor" --db "$two" export Демо.Обмен.Договоры --out two.xml >/dev/null || fail "export of two exited $?"
[ "$(keyed one.xml)" = "$(keyed two.xml)" ] || fail "read back differs: $(keyed two.xml)"

# Without a folder the import is cancelled; a broken file stops it by name.
out=$("$vantor" --db "$two" run-script Платформа.Синхронизация.ЭкспортИмпорт.Импорт 2>&1) &&
  fail "the import without a folder succeeded: $out"
echo "$out" | grep -q 'Операция отменена' || fail "no cancel message: $out"
mkdir -p broken && printf '<Компонент Класс="Демо.Обмен.Договоры">' > broken/bad.xml
out=$("$vantor" --db "$two" --answer "path=$dir/broken" run-script Платформа.Синхронизация.ЭкспортИмпорт.Импорт 2>&1) &&
  fail "the import of a broken file succeeded: $out"
echo "$out" | grep -q "bad.xml" || fail "the broken file is not named: $out"
echo "$out" | grep -q 'Импорт выполнен успешно' && fail "success reported: $out"
[ "$(echo "$out" | wc -l)" -le 2 ] || fail "more than one error line: $out"
echo PASS
