#!/bin/sh
# import FILE [--save]: a demo contract with its stages (a detail) and its
# organization (a reference) written by export from one database and read
# by import into another, where it reads back equal by natural keys;
# without --save nothing is stored. Hostile documents: windows-1251 and
# UTF-8 at the boundary, a NUL byte, broken markup, deep nesting, a file
# too large, duplicates with the import stack; each a clear error that
# stores nothing.
# Usage: exchange_import_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2/import-test-$$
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
# The document without identifiers: what must read back equal.
keyed() { iconv -f windows-1251 -t utf-8 "$1" | sed 's/ ID="[-0-9]*"//g'; }

doc="$dir/contract.xml"
"$vantor" --db "$one" export Демо.Обмен.Договоры --out "$doc" >/dev/null || fail "export exited $?"
utf8=$(iconv -f windows-1251 -t utf-8 "$doc") || fail "the document is no windows-1251"
echo "$utf8" | grep -q '<Объект Организация="7701000002" Номер="Д-1" ' || fail "the reference is not its natural key: $utf8"
echo "$utf8" | grep -q '<Этапы Класс="Демо.Обмен.Договоры.Этапы">' || fail "no nested stages: $utf8"
[ "$(echo "$utf8" | grep -c '<Объект Этап=')" = 2 ] || fail "two stages expected: $utf8"

# The second database has no contract.
printf "delete from LayerData where LayerRef in (8718000, 8718010);\ncommit;\n" | isql "$two"
[ "$(rows "$two")" = "0:0" ] || fail "the second database still has contracts: $(rows "$two")"

# Without --save: the commit list with its row counts, nothing stored.
out=$("$vantor" --db "$two" import "$doc") || fail "import exited $?"
[ "$out" = "$(printf 'document: %s\nlayer: Демо.Обмен.Договоры rows: 1\nnot saved (use --save to store)' "$doc")" ] ||
  fail "import without --save: $out"
[ "$(rows "$two")" = "0:0" ] || fail "import without --save stored rows: $(rows "$two")"

# --save stores the contract, its stages and the organization's name
# taken through the reference; it reads back equal by natural keys.
out=$("$vantor" --db "$two" import "$doc" --save) || fail "import --save exited $?"
echo "$out" | grep -q '^saved$' || fail "import --save: $out"
[ "$(rows "$two")" = "1:2" ] || fail "rows after import --save: $(rows "$two")"
"$vantor" --db "$two" export Демо.Обмен.Договоры --out "$dir/back.xml" >/dev/null || fail "export of the second database exited $?"
[ "$(keyed "$doc")" = "$(keyed "$dir/back.xml")" ] || fail "read back differs: $(keyed "$dir/back.xml")"
name=$(printf "set heading off;\nselect StrField01 from LayerData where LayerRef = 8718000;\n" | isql "$two" | sed 's/ *$//' | grep -v '^$')
[ "$name" = "Управление образования" ] || fail "the organization's name through the reference: $name"
# Read again: records matched, nothing doubled.
"$vantor" --db "$two" import "$doc" --save >/dev/null || fail "second import --save exited $?"
[ "$(rows "$two")" = "1:2" ] || fail "rows after a second import: $(rows "$two")"

# Stages that name their contract ("Договор", the contract's number) are
# matched within it: they keep their records. A name with more parts than
# the contract's key names nothing: they are matched by their own key.
stage_ids() {
  printf "set heading off;\nselect min(ID) || ':' || max(ID) from LayerData where LayerRef = 8718010;\n" |
    isql "$1" | tr -d ' \n'
}
owned() {  # contract named by the stages, output file
  iconv -f windows-1251 -t utf-8 "$doc" | sed "s/<Объект Этап=/<Объект Договор=\"$1\" Этап=/g" |
    iconv -f utf-8 -t windows-1251 >"$2"
}
before=$(stage_ids "$two")
owned "Д-1" "$dir/own.xml"
owned "Д-1,лишнее" "$dir/parts.xml"
[ "$(iconv -f windows-1251 -t utf-8 "$dir/own.xml" | grep -c '<Объект Договор="Д-1" Этап=')" = 2 ] ||
  fail "no stages naming their contract: $(iconv -f windows-1251 -t utf-8 "$dir/own.xml")"
for f in own parts; do
  "$vantor" --db "$two" import "$dir/$f.xml" --save >/dev/null || fail "$f: import --save exited $?"
  [ "$(rows "$two")" = "1:2" ] || fail "$f: rows: $(rows "$two")"
  [ "$(stage_ids "$two")" = "$before" ] || fail "$f: stages not matched: $before -> $(stage_ids "$two")"
done
number=$(printf "set heading off;\nselect distinct StrField01 from LayerData where LayerRef = 8718010;\n" | isql "$two" | sed 's/ *$//' | grep -v '^$')
[ "$number" = "Д-1" ] || fail "the stages show their contract's number: $number"

# windows-1251 and UTF-8 at the boundary: the same document in either.
printf '<?xml version="1.0" encoding="windows-1251"?>\n<Компонент Класс="Демо.Обмен.Договоры" ВерсияСинхронизатора="100"><Объект Номер="Д-9" Организация="7701000001" Сумма="1"/></Компонент>\n' |
  iconv -f utf-8 -t windows-1251 >"$dir/cp1251.xml"
printf '<Компонент Класс="Демо.Обмен.Договоры" ВерсияСинхронизатора="100"><Объект Номер="Д-9" Организация="7701000001" Сумма="1"/></Компонент>\n' >"$dir/utf8.xml"
for f in cp1251 utf8; do
  out=$("$vantor" --db "$two" import "$dir/$f.xml") || fail "$f: import exited $?"
  echo "$out" | grep -q '^layer: Демо.Обмен.Договоры rows: 2$' || fail "$f: $out"
done

# Hostile documents: exit 1 (2 for misuse), one error line, nothing
# stored.
printf '<Компонент Класс="Демо.Обмен.Договоры"><Объект Номер="N\000"/></Компонент>' >"$dir/nul.xml"
printf '<Компонент Класс="Демо.Обмен.Договоры"><Объект Номер="x"></Компонент>' >"$dir/broken.xml"
printf '<?xml version="1.0" encoding="utf-8"?><Компонент Класс="Демо.Обмен.Договоры"><Объект Номер="\377\376"/></Компонент>' >"$dir/badutf8.xml"
printf '<!DOCTYPE a [<!ENTITY e SYSTEM "file:///etc/passwd">]><Компонент Класс="Демо.Обмен.Договоры"><Объект Номер="&e;"/></Компонент>' >"$dir/entity.xml"
printf '<Компонент Класс="Нет.ТакогоСлоя"><Объект Номер="x"/></Компонент>' >"$dir/nolayer.xml"
printf '<Компонент ВерсияСинхронизатора="100"><Объект Номер="x"/></Компонент>' >"$dir/noclass.xml"
python3 -c "
import sys
sys.stdout.write('<Компонент Класс=\"Демо.Обмен.Договоры\">' + '<Коллекция Класс=\"Демо.Обмен.Договоры\">' * 5000 + '</Коллекция>' * 5000 + '</Компонент>')" >"$dir/deep.xml"
printf '<Компонент Класс="Демо.Обмен.Договоры"><Объект Номер="Д-5" Организация="7701000001"/><Объект Номер="Д-5" Организация="7701000001"/></Компонент>' >"$dir/twice.xml"
for f in nul broken badutf8 entity nolayer noclass deep twice; do
  err=$("$vantor" --db "$two" import "$dir/$f.xml" --save 2>&1 >/dev/null)
  rc=$?
  [ $rc = 1 ] || fail "$f: exit $rc ($err)"
  echo "$err" | head -1 | grep -q '^vantor: import: .' || fail "$f: error line: $err"
  [ "$(echo "$err" | wc -l)" = 1 ] || fail "$f: more than one error line: $err"
  [ "$(rows "$two")" = "1:2" ] || fail "$f: rows changed: $(rows "$two")"
done
err=$("$vantor" --db "$two" import "$dir/twice.xml" --save 2>&1 >/dev/null)
echo "$err" | head -1 | grep -q 'Внутренняя ошибка импорта: не удалось найти запись для проставления ссылок' ||
  fail "duplicates: $err"
# The import stack after the message, on the same line.
echo "$err" | grep -q '; Стек импорта: Проставление ссылок в документе \[Демо.Обмен.Договоры\]: Д-5$' ||
  fail "no import stack: $err"
head -c 70000000 /dev/zero | tr '\0' ' ' >"$dir/big.xml"
"$vantor" --db "$two" import "$dir/big.xml" 2>"$dir/big.err"
[ $? = 2 ] || fail "a file over 64 MB: exit not 2"
grep -q 'larger than 64 MB' "$dir/big.err" || fail "a file over 64 MB: $(cat "$dir/big.err")"
rm -f "$dir/big.xml"
"$vantor" --db "$two" import 2>/dev/null
[ $? = 2 ] || fail "import without a file: exit not 2"
"$vantor" --db "$two" import "$dir/no-such.xml" 2>/dev/null
[ $? = 2 ] || fail "a missing file: exit not 2"
"$vantor" --db "$two" import "$dir" 2>/dev/null
[ $? = 2 ] || fail "a directory: exit not 2"
"$vantor" --db "$two" import "$doc" --out "$dir/x" 2>/dev/null
[ $? = 2 ] || fail "--out for import: exit not 2"
[ "$(rows "$two")" = "1:2" ] || fail "rows changed by misuse: $(rows "$two")"
# A stage added to a contract the database has: the contract's own row is
# written first in the same save, and the stage's check of its owner sees
# the row version that write gave it.
iconv -f windows-1251 -t utf-8 "$doc" |
  sed 's|<Объект Этап="Э2" Сумма="200" ID="[0-9]*"/>|&\n<Объект Этап="Э3" Сумма="50"/>|' |
  iconv -f utf-8 -t windows-1251 >"$dir/more.xml"
out=$("$vantor" --db "$one" import "$dir/more.xml" --save 2>&1) || fail "a stage added to a stored contract: $out"
[ "$(rows "$one")" = "1:3" ] || fail "rows after adding a stage: $(rows "$one")"
echo "exchange import: PASS"
