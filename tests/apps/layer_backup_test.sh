#!/bin/sh
# Backup copies through the host: run-script runs the copy controller by its
# name over a copy of the demo database and prints the bag with "ИДКопии";
# open lists the copies; a label typed in the input box (--answer text=)
# names the copy, a cancelled one writes nothing; an unknown layer is one
# line, exit 1, and leaves no copy.
# Usage: layer_backup_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/layer-backup-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -rf "$db" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

name=Платформа.РезервноеКопирование.ЗаписатьСлои
out=$("$vantor" --db "$db" run-script $name АлиасыСлоев=НСИ.ГосПрограммы,НСИ.ГосПрограммы.Мероприятия \
  НазваниеКопии=перед-правкой ВключаяДетализации=2 2>&1) || fail "copy exited $?: $out"
echo "$out" | grep -q "ИДКопии" || fail "no copy identifier: $out"
out=$("$vantor" --db "$db" open Платформа.РезервноеКопирование.КопииЗаголовок 2>&1) || fail "open exited $?: $out"
echo "$out" | grep -q "перед-правкой" || fail "the copy is not listed: $out"
echo "$out" | grep -q "Включая детализации: Элемент" || fail "the options are not listed: $out"

out=$("$vantor" --db "$db" --answer ok,text=метка run-script $name АлиасыСлоев=НСИ.ГосПрограммы 2>&1) ||
  fail "labelled copy exited $?: $out"
out=$("$vantor" --db "$db" --answer cancel run-script $name АлиасыСлоев=НСИ.ГосПрограммы 2>&1) ||
  fail "cancelled copy exited $?: $out"
echo "$out" | grep -q "ИДКопии" && fail "a cancelled label made a copy: $out"
out=$("$vantor" --db "$db" open Платформа.РезервноеКопирование.КопииЗаголовок 2>&1) || fail "open exited $?"
echo "$out" | grep -q "метка" || fail "the typed label is not listed: $out"
[ "$(echo "$out" | grep -c "перед-правкой\|метка")" -eq 2 ] || fail "copies listed: $out"

err=$("$vantor" --db "$db" run-script $name АлиасыСлоев=НСИ.ГосПрограммы,Нет.Такого НазваниеКопии=сбой 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an unknown layer did not fail"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "an unknown layer: more than one line: $err"
out=$("$vantor" --db "$db" open Платформа.РезервноеКопирование.КопииЗаголовок 2>&1)
echo "$out" | grep -q "сбой" && fail "a failed copy stayed: $out"
echo "layer backup: ok"
