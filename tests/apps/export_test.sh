#!/bin/sh
# export ALIAS [--where F=V] [--out FILE] on the demo database: the file is
# read back by iconv and by an independent XML parser (python3's
# xml.etree): the declaration names windows-1251, CR LF stands between the
# elements, Cyrillic and a character the code page lacks come back intact.
# Bad input fails with a clear error and leaves the file as it was.
# Usage: export_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2/export-test-$$
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
db="$dir/demo.fdb"
out="$dir/out.xml"

"$vantor" create-demo-db "$db" >/dev/null || fail "create-demo-db exited $?"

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

# --where keeps to the rows found; without --out the same bytes go to standard output.
"$vantor" --db "$db" export Бюджет.Заявки --where Номер=З-002 --out "$dir/one.xml" >/dev/null || fail "export --where exited $?"
check "$dir/one.xml" "З-002"
"$vantor" --db "$db" export Бюджет.Заявки --where Номер=З-002 >"$dir/stdout.xml" || fail "export to standard output exited $?"
cmp -s "$dir/one.xml" "$dir/stdout.xml" || fail "standard output differs from the file"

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
echo "PASS"
