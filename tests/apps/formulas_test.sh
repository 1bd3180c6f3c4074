#!/bin/sh
# The layer solver through the host program: formulas prints the solve info
# of the demo layer "Демо.Решатель.РасходыПоВидам" (take-from groupings by
# key from the lines and from the handbook of kinds, the not-zero check of
# a division before it, the expressions a level later, the expression reading
# another one a level after it); a layer without
# formulas has no operations; bad input is refused; a formula the compiler
# does not understand (written into the description with isql) is an error
# naming the field, for formulas and calc alike; a field whose formula a
# field extension turns into "@…" is neither computed nor rounded.
# Usage: formulas_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/formulas-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" formulas Демо.Решатель.РасходыПоВидам) || fail "formulas exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^layer: Демо.Решатель.РасходыПоВидам \(8220001\)$"
expect "^sources: 2$"
expect "^  НСИ.ВидыРасходов  renames: \\\$Layer.ID=\\\$Layer.ВидРасходов$"
expect "^  Бюджет.Заявки.Строки  renames: \\\$Layer.ВидРасходов=\\\$Layer.ВидРасходов$"
expect "^rounding: СуммаТыс=0.000, Цена=0.00, СНадбавкой=0.00, ЦенаСНадбавкой=0.00$"
expect "^operations: 5$"
expect "^  level 0  #1 type 1  fields Количество,Сумма  from Бюджет.Заявки.Строки  keys ВидРасходов  insert 1  mapping Количество=sum\(Количество\);Сумма=sum\(Сумма\);$"
expect "^  level 0  #2 type 2  fields Цена  from \(own data\)  keys \*  insert 0  not zero Количество  mapping ;$"
expect "^  level 1  #3 type 1  fields Цена  from \(own data\)  keys \*  insert 1  mapping Цена=sum\(\(Сумма\)/\(Количество\)\);$"
# The handbook's names by a key of another name, after the lines' keys exist.
expect "^  level 2  #4 type 1  fields НаименованиеВида  from НСИ.ВидыРасходов  keys ВидРасходов=ID  insert 0  mapping НаименованиеВида=Наименование;$"
# The price with the mark-up reads the price: a level after it.
expect "^  level 2  #5 type 1  fields СуммаТыс,СНадбавкой,ЦенаСНадбавкой  from \(own data\)  keys \*  insert 1  mapping СуммаТыс=sum\(Сумма / 1000\);СНадбавкой=sum\(\(Сумма\)\*\(120\)/100\);ЦенаСНадбавкой=sum\(\(Цена\)\*\(120\)/100\);$"

out=$("$vantor" --db "$db" formulas Бюджет.Заявки) || fail "formulas of a plain layer exited $?"
expect "^operations: 0$"

"$vantor" --db "$db" formulas Нет.ТакогоСлоя >/dev/null 2>&1
test $? -eq 1 || fail "an unknown layer did not fail"
"$vantor" --db "$db" formulas >/dev/null 2>&1
test $? -eq 2 || fail "a missing alias was not refused"

# The formula of the demo's Сумма as the description holds it.
set_formula() {
  printf "update LayerFields set Formula1 = '%s' where ID = 8220013;\ncommit;\n" "$1" |
    FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
      isql-fb -q -ch UTF8 -user SYSDBA "$db" || fail "isql exited $?"
}
take='ВзятьИз("Бюджет.Заявки.Строки","Сумма","ВидРасходов"'
for c in "$take,да) + 1|лишний текст после ВзятьИз(...): + 1" \
         "$take,да|нет закрывающей скобки" \
         "ВзятьИзСингл(\"Бюджет.Заявки.Строки\",\"Сумма\",\"ВидРасходов\",1,\"\",-1) 7|лишний текст после ВзятьИзСингл(...): 7" \
         "$take,может)|признак вставки должен быть да, нет, 1 или 0, а не может"; do
  formula=${c%%|*}
  reason=${c#*|}
  set_formula "$formula"
  for job in formulas calc; do
    err=$("$vantor" --db "$db" $job Демо.Решатель.РасходыПоВидам 2>&1 >/dev/null)
    rc=$?
    test $rc -eq 1 || fail "$job of $formula exited $rc"
    test "$err" = "vantor: Ошибка в выражении для вычисления поля Сумма: $reason" || fail "$job of $formula said: $err"
  done
done
set_formula "$take,да)"
"$vantor" --db "$db" calc Демо.Решатель.РасходыПоВидам >/dev/null || fail "the formula put back did not calculate"

# A field extension gives "СНадбавкой" the formula "@Сумма": the solver no
# longer computes the field, nor rounds it.
"$vantor" --db "$db" edit Платформа.ДескрипторыБлоков.РасширенияПолейСлоя --new \
  --set LAYERALIAS=Демо.Решатель.РасходыПоВидам --set FIELDNAME=СНадбавкой --set FORMULA=@Сумма >/dev/null ||
  fail "the field extension was not saved"
out=$("$vantor" --db "$db" formulas Демо.Решатель.РасходыПоВидам) || fail "formulas with the extension exited $?"
expect "^rounding: СуммаТыс=0.000, Цена=0.00, ЦенаСНадбавкой=0.00$"
expect "^  level 2  #5 type 1  fields СуммаТыс,ЦенаСНадбавкой  from"
echo PASS
