#!/bin/sh
# Attached files from the host: open --fields prints the has-files flag the
# demo computes after the requests open (З-001 has three files), and show
# attachments opens the viewer of the document found, read-only for an
# accepted document, its lines printed and its window drawn. Misuse and a
# document not found: one clear line each.
# Usage: attachments_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/attachments-test-$$.fdb"
png="$dir/attachments-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" open Бюджет.Заявки --fields Номер,AttachedFiles) || fail "open --fields exited $?"
echo "$out"
expect "^Номер +AttachedFiles$"
expect "^З-001 +1$"
expect "^З-002 +0$"

out=$("$vantor" --db "$db" --user sidorova show attachments --layer Бюджет.Заявки --where Номер=З-001 --png "$png") ||
  fail "show attachments exited $?"
echo "$out"
expect "^document: 11001$"
expect "^scheme: Демо.СогласованиеЗаявок$"
# З-001 is accepted: its files are shown read-only.
for flag in attach detach reject; do expect "^may $flag: no$"; done
expect "^  8795021 \| Пояснительная записка.txt \| 114 \| 15.01.2024 10:05:00 \| ivanov \|  \| нет$"
expect "^  8795022 \| Смета связи.csv \| 85 \| .* \| 17.01.2024 12:00:00 \| да$"
expect "^files: 3$"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the window looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

err=$("$vantor" --db "$db" show attachments --png "$png" 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "show attachments without --layer is not misuse"
echo "$err" | grep -q "show attachments needs --layer ALIAS" || fail "no usage line: $err"
err=$("$vantor" --db "$db" show attachments --layer Бюджет.Заявки --where Номер=НЕТ --png "$png" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "a document not found is no error"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "more than one line: $err"
echo "$err" | grep -q "Не выбран документ" || fail "no message: $err"
echo "PASS"
