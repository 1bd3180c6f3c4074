#!/bin/sh
# The manual data transfer through the host: run-script runs the controller
# by its name over a layer of a plain demo database (its descriptions are
# kept in the table of layers), prints the bag with "Результат"; the statements show at
# --log-level 3; an unknown layer or field is one line and exit 1.
# Usage: data_transfer_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/data-transfer-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

name=Платформа.Слои.Интерфейс.ПеренестиДанныеВСлое
out=$("$vantor" --db "$db" --log-level 3 --answer yes,yes run-script $name Алиас=Демо.ЛимитыПоВидам Поля=Лимит=FloatField01 2>&1) ||
  fail "transfer exited $?: $out"
echo "$out" | grep -q "Результат.*2" || fail "transfer result: $out"
echo "$out" | grep -q "UPDATE LayerData SET FloatField01=FloatField00,FloatField00=NULL WHERE LayerRef=8877100" ||
  fail "transfer statement not logged: $out"
out=$("$vantor" --db "$db" open Демо.ЛимитыПоВидам 2>&1) || fail "open exited $?"
echo "$out" | grep -q "500 000.00" || fail "the moved limits are not read back: $out"

err=$("$vantor" --db "$db" run-script $name Алиас=Нет.Такого Таблица=LayerData 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an unknown layer did not fail"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "an unknown layer: more than one line: $err"
echo "$err" | grep -q "Не найдено описание слоя Нет.Такого" || fail "an unknown layer: $err"
err=$("$vantor" --db "$db" run-script $name Алиас=Демо.ЛимитыПоВидам "Поля=Нет';DROP=X" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an unknown field did not fail"
echo "$err" | grep -q "Не найдено поле Нет';DROP в слое Демо.ЛимитыПоВидам" || fail "an unknown field: $err"
echo "data transfer: ok"
