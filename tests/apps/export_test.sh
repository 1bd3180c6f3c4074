#!/bin/sh
# export ALIAS [--where F=V] [--out FILE] on the demo database: the file is
# read back by iconv and by an independent XML parser (python3's
# xml.etree): the declaration names windows-1251, CR LF stands between the
# elements, Cyrillic and a character the code page lacks come back intact.
# Bad input fails with a clear error and leaves the file as it was.
# Hostile values and field names: what is written is read back by the
# parser, or the export fails naming the field.
# Usage: export_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2/export-test-$$
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
db="$dir/demo.fdb"
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
out="$dir/out.xml"

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

text=$("$vantor" --db "$db" export Бюджет.Заявки --out "$out") || fail "export exited $?"
[ "$text" = "$(printf 'layer: Бюджет.Заявки\nexported records: 2\nfile: %s' "$out")" ] || fail "unexpected summary: $text"

# The declaration, byte for byte, and CR LF after it and between elements.
head -c 47 "$out" | od -c | grep -q '\\r  \\n' || fail "no CR LF after the declaration"
[ "$(head -c 45 "$out")" = '<?xml version="1.0" encoding="windows-1251"?>' ] || fail "declaration: $(head -c 45 "$out")"
utf8=$(iconv -f windows-1251 -t utf-8 "$out") || fail "iconv cannot read the file as windows-1251"
echo "$utf8" | grep -q '^<Компонент Класс="Бюджет.Заявки" ВерсияСинхронизатора="100">' || fail "root line: $utf8"
[ "$(echo "$utf8" | grep -c '^<Объект ')" = 2 ] || fail "two Объект lines expected: $utf8"
[ "$(tr -cd '\r' <"$out" | wc -c)" = 4 ] || fail "CR LF expected after the declaration and between the four element lines"
# No byte of the file is UTF-8 Cyrillic (0xD0 or 0xD1 followed by a continuation byte in every name).
if LC_ALL=C grep -q "$(printf '\320\232\320\276')" "$out"; then fail "the file holds UTF-8 text"; fi

command -v python3 >/dev/null 2>&1 || fail "python3 is needed to read the file back"
check() {
  python3 - "$1" "$2" <<'PY' || fail "the XML parser disagrees with $1"
import sys
import xml.etree.ElementTree as ET
path, want = sys.argv[1], sys.argv[2]
root = ET.parse(path).getroot()
assert root.tag == "Компонент", root.tag
assert list(root.attrib.items()) == [("Класс", root.attrib["Класс"]), ("ВерсияСинхронизатора", "100")], root.attrib
objects = list(root)
assert all(o.tag == "Объект" for o in objects)
got = "|".join(o.get("Номер") or o.get("Ключ") or "" for o in objects)
assert got == want, (got, want)
for o in objects:
    assert list(o.attrib)[-1] == "Internal_NullFields", list(o.attrib)
    assert o.get("Internal_NullFields").startswith("FacialAccCls,DocStateRef,"), o.get("Internal_NullFields")
    assert "ID" in o.attrib
PY
}
check "$out" "З-001|З-002"
# A request travels with its data fields: date, organisation and state
# (by its name), and its natural key is stored (no note of records without
# one).
echo "$utf8" | grep -q '^<Объект Номер="З-001" Дата="15.01.2024" Организация="10102" Состояние="Отправлена" Сумма="150000" ' ||
  fail "the request's data fields: $utf8"

# --where keeps to the rows found; without --out the same bytes go to standard output.
"$vantor" --db "$db" export Бюджет.Заявки --where Номер=З-002 --out "$dir/one.xml" >/dev/null || fail "export --where exited $?"
check "$dir/one.xml" "З-002"
"$vantor" --db "$db" export Бюджет.Заявки --where Номер=З-002 >"$dir/stdout.xml" || fail "export to standard output exited $?"
cmp -s "$dir/one.xml" "$dir/stdout.xml" || fail "standard output differs from the file"

# The export reads only the fields it writes where nothing else may read
# the others; a rights filter naming one it does not write has them all
# read: petrov, an economist, gets the request the filter leaves him.
"$vantor" --db "$db" edit Платформа.Права.ПраваГруппНаСлои --where ID=8780604 \
  --set "Фильтр=CreaterUser = 'SYSDBA' and Состояние = 1" >/dev/null || fail "edit of the rights filter exited $?"
"$vantor" --db "$db" --user petrov export Бюджет.Заявки --out "$dir/rights.xml" >/dev/null || fail "export as petrov exited $?"
check "$dir/rights.xml" "З-002"

# No row found: the root alone.
text=$("$vantor" --db "$db" export Бюджет.Заявки --where Номер=Нет --out "$dir/none.xml") || fail "export of no rows exited $?"
echo "$text" | grep -q '^exported records: 0$' || fail "no rows: $text"
check "$dir/none.xml" ""

# A character windows-1251 lacks is written as a character reference.
"$vantor" --db "$db" edit Платформа.Свойства --new --set "Ключ=Знак 中 и €" --set "Значение=x" >/dev/null ||
  fail "edit --new exited $?"
"$vantor" --db "$db" export Платформа.Свойства --where "Ключ=Знак 中 и €" --out "$dir/ref.xml" >/dev/null ||
  fail "export of the new record exited $?"
grep -q '&#20013;' "$dir/ref.xml" || fail "no character reference for 中"
check "$dir/ref.xml" "Знак 中 и €"

# Bad input: a clear one-line error, the file left as it was.
cp "$out" "$dir/before.xml"
for args in "export Нет.ТакогоСлоя --out $out" "export Бюджет.Заявки --where Нет=1 --out $out"; do
  # shellcheck disable=SC2086
  err=$("$vantor" --db "$db" $args 2>&1 >/dev/null)
  rc=$?
  [ $rc = 1 ] || fail "$args: exit $rc"
  [ "$(echo "$err" | wc -l)" = 1 ] || fail "$args: error of more than one line: $err"
  cmp -s "$out" "$dir/before.xml" || fail "$args: the file changed"
done
err=$("$vantor" --db "$db" export Бюджет.Заявки --out "$dir/no/such/dir/x.xml" 2>&1 >/dev/null)
[ $? = 1 ] || fail "a file that cannot be written: exit not 1"
echo "$err" | grep -q 'cannot be written' || fail "a file that cannot be written: $err"
"$vantor" --db "$db" export 2>/dev/null
[ $? = 2 ] || fail "export without an alias: exit not 2"
"$vantor" --db "$db" open Бюджет.Заявки --out "$dir/x.xml" 2>/dev/null
[ $? = 2 ] || fail "--out for open: exit not 2"
"$vantor" --db "$db" export Бюджет.Заявки --out 2>/dev/null
[ $? = 2 ] || fail "--out without a file: exit not 2"
ls "$dir" | grep -q 'tmp-' && fail "a temporary file was left behind"

isql() {
  FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
    isql-fb -q -ch UTF8 -user SYSDBA "$db" || fail "isql exited $?"
}
# Hostile values, each read back by the XML parser: markup characters stay
# text, a control character becomes a blank (and the export says so). (A
# byte that is no UTF-8 is refused by edit and never reaches a record.) The
# value field of the properties is made one the export writes.
printf "update LayerFields set FieldRole = 1 where ID = 2902;\ncommit;\n" | isql
new_value() {  # KEY VALUE
  "$vantor" --db "$db" edit Платформа.Свойства --new --set "Ключ=$1" --set "Значение=$2" >/dev/null 2>&1 ||
    fail "edit --new of $1 exited $?"
}
new_value v1 '<a href="x">&amp; ]]> '"'"'q'"'"'</a>'
new_value v2 "$(printf 'a\001b\037c')"
new_value v4 "$(printf 'таб\tи 中 €')"
"$vantor" --db "$db" export Платформа.Свойства --out "$dir/values.xml" >/dev/null 2>"$dir/values.err" ||
  fail "export of the values exited $?: $(cat "$dir/values.err")"
grep -q 'поле "Значение" записи ID=[0-9]*: управляющие символы заменены пробелами' "$dir/values.err" ||
  fail "no note of the control characters: $(cat "$dir/values.err")"
python3 - "$dir/values.xml" '<a href="x">&amp; ]]> '"'"'q'"'"'</a>' 'a b c' "$(printf 'таб\tи 中 €')" <<'PY' ||
import sys
import xml.etree.ElementTree as ET
values = {o.get("Ключ"): o.get("Значение") for o in ET.parse(sys.argv[1]).getroot()}
for key, want in zip(("v1", "v2", "v4"), sys.argv[2:]):
    assert values.get(key) == want, (key, values.get(key), want)
PY
  fail "the XML parser disagrees with the values"

# Amounts are decimals.
"$vantor" --db "$db" edit Бюджет.Заявки --where Номер=З-001 --set Сумма=500000 >/dev/null || fail "edit of Сумма exited $?"
"$vantor" --db "$db" export Бюджет.Заявки --where Номер=З-001 --out "$dir/sum.xml" >/dev/null 2>&1 || fail "export of Сумма exited $?"
grep -q 'Сумма="500000"' "$(iconv -f windows-1251 -t utf-8 "$dir/sum.xml" >"$dir/sum.utf8"; echo "$dir/sum.utf8")" ||
  fail "amount: $(grep -o 'Сумма="[^"]*"' "$dir/sum.utf8")"

# Field names no XML reader takes (a field added to the layer's
# description under each name in turn): the export fails with one line naming the field, the file is left as it
# was. A name that is one still goes through the parser.
printf "%s\n%s\ncommit;\n" \
  "INSERT INTO LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize, FieldPosition, Width)" \
  "VALUES (2990, 99000010, 'Третье', 'Третье', 'StrField02', 3, 1, 255, 30, 40);" | isql
rename_field() { printf "update LayerFields set FieldName = '%s' where ID = 2990;\ncommit;\n" "$1" | isql; }
cp "$out" "$dir/before.xml"
for name in 'Зна чение' 'ID' 'Internal_NullFields' '1Значение' 'a:b:c:'; do
  rename_field "$name"
  err=$("$vantor" --db "$db" export Платформа.Свойства --where Ключ=v1 --out "$out" 2>&1 >/dev/null)
  rc=$?
  [ $rc = 1 ] || fail "field named '$name': exit $rc"
  [ "$(echo "$err" | wc -l)" = 1 ] || fail "field named '$name': error of more than one line: $err"
  echo "$err" | grep -qF "поле \"$name\" слоя \"Платформа.Свойства\" не выгружается" || fail "field named '$name': $err"
  cmp -s "$out" "$dir/before.xml" || fail "field named '$name': the file changed"
done
rename_field 'Третье.Новое-2'
"$vantor" --db "$db" edit Платформа.Свойства --where Ключ=v1 --set 'Третье.Новое-2=<&>' >/dev/null || fail "edit of the new field exited $?"
"$vantor" --db "$db" export Платформа.Свойства --where Ключ=v1 --out "$dir/renamed.xml" >/dev/null 2>&1 ||
  fail "export under a good new name exited $?"
python3 - "$dir/renamed.xml" <<'PY' || fail "the XML parser disagrees with the renamed field"
import sys
import xml.etree.ElementTree as ET
o = list(ET.parse(sys.argv[1]).getroot())[0]
assert o.get("Третье.Новое-2") == "<&>", o.attrib
PY
echo "PASS"
