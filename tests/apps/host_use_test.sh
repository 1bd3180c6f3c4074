#!/bin/sh
# The host program as a user meets it on the demo database: fields named by
# their name or caption, an unknown field answered with the layer's fields,
# every row changed only on request, one value per field; errors on one
# line without the statement behind them; values escaped in tables; what
# show and run-script can open or run, names resolved or answered with the
# nearest ones, options a target does not use refused; a configuration that
# is no file of the registry refused.
# Usage: host_use_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/host-use-test-$$.fdb"
png="$dir/host-use-test-$$.png"
bad="$dir/host-use-test-$$.txt"
mkdir -p "$dir"
# A screen run keeps what it saved (a grid's state) in its --config file:
# the runs here work on a copy, never on the one in the source tree.
config_copy="$dir/host-use-config-$$.xml"
cp "$config" "$config_copy" || { echo "FAIL: no demo configuration"; exit 1; }
config=$config_copy
rm -f "$db" "$png" "$bad"
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png" "$bad" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
printf 'not a registry\n' >"$bad"

# Cases: the exit code, a pattern the output (standard output and error
# together) must hold, then the command line after the program. An empty
# pattern checks the exit code only.
check() {
  code=$1
  pattern=$2
  shift 2
  out=$("$vantor" "$@" 2>&1)
  rc=$?
  [ "$rc" -eq "$code" ] || fail "exit $rc, not $code: $* → $out"
  [ -z "$pattern" ] || printf "%s\n" "$out" | grep -Eq -- "$pattern" || fail "no \"$pattern\" in the output of: $* → $out"
}

# Fields by name or caption ("Статья расходов" is the caption of "Наименование").
check 0 "^rows: 1$" --db "$db" open НСИ.ВидыРасходов --where "Статья расходов=Услуги связи"
check 0 "^saved rows: 1$" --db "$db" edit НСИ.ВидыРасходов --where "Код=3" --set "Статья расходов=Связь"
check 0 "^3 +Связь$" --db "$db" open НСИ.ВидыРасходов --where "Наименование=Связь"
# An unknown field: the layer's fields with their captions.
check 1 "нет поля НетТакого; поля слоя: Код, Наименование \(Статья расходов\), Значок$" \
  --db "$db" open НСИ.ВидыРасходов --where "НетТакого=1"
check 1 "нет поля НетТакого; поля слоя: " --db "$db" edit НСИ.ВидыРасходов --where "Код=1" --set "НетТакого=1"
# Every row only on request; --all with --where or --new is no request.
check 2 "--all" --db "$db" edit НСИ.ВидыРасходов --set "Наименование=Все"
check 2 "" --db "$db" edit НСИ.ВидыРасходов --all --where "Код=1" --set "Наименование=Все"
check 2 "" --db "$db" edit НСИ.ВидыРасходов --new --all --set "Код=7"
check 0 "^3 +Связь$" --db "$db" open НСИ.ВидыРасходов
# Options of edit and of the lists elsewhere.
check 2 "takes no --set" --db "$db" open НСИ.ВидыРасходов --set "Код=1"
check 2 "takes no --all" --db "$db" open НСИ.ВидыРасходов --all
check 2 "takes no --list" --db "$db" layers --list
check 2 "takes no --save" --db "$db" formulas Демо.Решатель.РасходыПоВидам --save
check 2 "refills a summary form; Демо.Решатель.РасходыПоВидам is not one" --db "$db" calc Демо.Решатель.РасходыПоВидам --save
check 2 "takes no --records" --db "$db" open НСИ.ВидыРасходов --records
check 2 "takes no --current" --db "$db" open НСИ.ВидыРасходов --current
check 2 "takes no --multi" --db "$db" open НСИ.ВидыРасходов --multi
# Every command refuses the options it does not read (before any work).
# Cases: the option refused, then the command line.
while read -r option command rest; do
  # shellcheck disable=SC2086
  check 2 "^vantor: $command takes no $option$" --db "$db" $command $rest
done <<'EOF_CASES'
--where info --where Код=1
--set layers --set Код=1
--where fields НСИ.ВидыРасходов --where Код=1
--context enums --context 1
--context entities НСИ.ВидыРасходов --context 1
--out calc Демо.Решатель.РасходыПоВидам --out x.xml
--all check НСИ.ВидыРасходов --all
--need export НСИ.ВидыРасходов --need Код
--raw links НСИ.ВидыРасходов --raw
--where versions НСИ.ВидыРасходов --where Код=1
--layer pool --layer НСИ.ВидыРасходов
--fields formulas НСИ.ВидыРасходов --fields Код
--png describe --png x.png
--tree create-demo-db x.fdb --tree
--fields register recalc-indexes Демо.Регистр --fields Код
--ctx edit НСИ.ВидыРасходов --ctx a=1
--save show controls --save
--tree run-script Демо.Удвоить --tree
--where params collection x --where Код=1
--records paint НСИ.ВидыРасходов --records
--multi recode НСИ.ВидыРасходов --multi
--all named-formula x --all
--list locks schemas --list
--where import-schemes x --where Код=1
--save transition НСИ.ВидыРасходов --save
--where recalc-nk НСИ.ВидыРасходов --where Код=1
--out jump НСИ.ВидыРасходов --out x.xml
--layer call Vozadi.ComProbe x --layer НСИ.ВидыРасходов
EOF_CASES
# What open is to take is not refused.
check 0 "^rows: 5$" --db "$db" open НСИ.ВидыРасходов --fields Код
# One value per field, by the same name twice or by name and caption.
check 2 "twice" --db "$db" open НСИ.ВидыРасходов --where "Код=1" --where "Код=2"
check 2 "twice" --db "$db" edit НСИ.ВидыРасходов --where "Код=1" --set "Код=8" --set "Код=9"
check 1 "дважды" --db "$db" open НСИ.ВидыРасходов --where "Наименование=Связь" --where "Статья расходов=Связь"

# Errors are one line, the system's message; the statement and its values
# go to the log at --log-level 3.
check 1 "" --db "$db" edit НСИ.ВидыРасходов --where "Код=1" --set "Код=2"
[ "$(printf "%s\n" "$out" | wc -l)" -eq 1 ] || fail "the error is not one line: $out"
printf "%s\n" "$out" | grep -qi "while executing\|select \|update \|insert " && fail "the error shows the statement: $out"
# An error of the database itself (a check the table holds): its message,
# on one line; the statement with its values only in the log at level 3.
echo "alter table LayerData add constraint host_use_check check (StrField00 is null or StrField00 <> 'ЗАПРЕТ'); commit;" |
  FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
    isql-fb -q -ch UTF8 -user SYSDBA "$db" || fail "isql could not add the check"
check 1 "^vantor: .*HOST_USE_CHECK" --db "$db" edit НСИ.ВидыРасходов --where "Код=2" --set "Наименование=ЗАПРЕТ"
[ "$(printf "%s\n" "$out" | wc -l)" -eq 1 ] || fail "the database's error is not one line: $out"
printf "%s\n" "$out" | grep -qi "while executing\|update LayerData" && fail "the error shows the statement: $out"
check 1 "while executing \"update LayerData" --db "$db" --log-level 3 edit НСИ.ВидыРасходов --where "Код=2" --set "Наименование=ЗАПРЕТ"
printf "%s\n" "$out" | grep -q "^vantor: .*HOST_USE_CHECK" || fail "no error line at --log-level 3: $out"
# A database that cannot be opened: one line too.
check 1 "^vantor: the database file \"$dir/no-such-folder-$$/x.fdb\" cannot be opened: there is no such file \(given with --db\)$" \
  --db "$dir/no-such-folder-$$/x.fdb" layers
[ "$(printf "%s\n" "$out" | wc -l)" -eq 1 ] || fail "the open error is not one line: $out"
# A number is typed as it is printed (a point, blanks between groups) or
# with a decimal comma.
check 0 "^rows: 2$" --db "$db" open Бюджет.Заявки --where "Сумма=150 000.00"
check 0 "^rows: 2$" --db "$db" open Бюджет.Заявки --where "Сумма=150000,0"
# A date that is none: the field and the form of a date.
check 1 "^vantor: значение \"32\.13\.2024\" поля Дата не является датой \(dd\.mm\.yyyy\)$" \
  --db "$db" edit Бюджет.Заявки --where Номер=З-001 --set Дата=32.13.2024
check 1 "^vantor: значение \"вчера\" поля Дата не является датой \(dd\.mm\.yyyy\)$" \
  --db "$db" open Бюджет.Заявки --where Дата=вчера
# Invalid UTF-8 in a value: the field is named.
check 1 "Наименование.*UTF-8" --db "$db" edit НСИ.ВидыРасходов --where "Код=1" --set "$(printf 'Наименование=\377\376')"
# Control characters and escape sequences are printed escaped in tables.
check 0 "^saved rows: 1$" --db "$db" edit НСИ.ВидыРасходов --where "Код=5" \
  --set "$(printf 'Наименование=a\033[31mb\tc')"
check 0 '^5 +a\\x1b\[31mb\\tc$' --db "$db" open НСИ.ВидыРасходов --where "Код=5"
printf "%s\n" "$out" | grep -q "$(printf '\033')" && fail "an escape character reached the terminal"
# So does the control tree of a screen.
check 0 '^  \| 5 \| a\\x1b\[31mb\\tc$' --db "$db" show НСИ.ВидыРасходов --tree
printf "%s\n" "$out" | grep -q "$(printf '\033')" && fail "an escape character reached the terminal from the tree"

# show: what it can open; unknown names with the nearest ones.
check 0 "^controls +built-in form +Элементы управления$" --db "$db" show --list
printf "%s\n" "$out" | grep -Eq "^Демо\.Заявки +user interface +Заявки$" || fail "no user interface in the list: $out"
printf "%s\n" "$out" | grep -Eq "^Демо\.Проводник +view" || fail "no view in the list: $out"
check 1 "nearest: .*НСИ\.ВидыРасходов" --db "$db" show НСИ.ВидыРасход --tree
check 1 "nearest: .*Демо\.Анкета" --db "$db" show демо.анкта --tree
check 1 "registered object with no screen" --db "$db" show Vozadi.ComProbe --tree
# Options the target does not use.
check 2 "takes no --layer" --db "$db" show Демо.Анкета --layer Бюджет.Заявки --tree
check 2 "takes no --layer" --db "$db" show НСИ.ВидыРасходов --layer Бюджет.Заявки --tree
check 2 "takes no --layer" show controls --layer Бюджет.Заявки --tree
check 2 "--where only with --layer" --db "$db" show НСИ.ВидыРасходов --where "Код=1" --tree
check 2 "takes a filter" --db "$db" show --list Демо.Анкета --tree
# A document with no records found: an empty screen.
check 0 "^grid grid: .* 0 rows$" --db "$db" --config "$config" show Демо.Заявки --layer Бюджет.Заявки --where "Номер=нет" --tree --png "$png"
[ -s "$png" ] || fail "no PNG of the empty screen"

# run-script: the macros of the configuration and the controllers.
check 0 "^%root%.Сценарии.Итоги +macro$" --db "$db" --config "$config" run-script --list
printf "%s\n" "$out" | grep -Eq "^Демо\.Удвоить +script controller$" || fail "no described controller in the list: $out"
printf "%s\n" "$out" | grep -Eq "^Демо\.Отрицание +pipeline controller$" || fail "no pipeline in the list: $out"
check 1 "--config" --db "$db" run-script '%root%\Сценарии\Итоги' А=1
check 0 "^Приветствие = Здравствуйте, Мир!$" --db "$db" --config "$config" run-script Демо.Сценарии.Приветствие Имя=Мир
# enums takes the ID it prints.
check 0 "" --db "$db" enums
id=$(printf "%s\n" "$out" | sed -n 's/^\([0-9][0-9]*\) *СостоянияЗаявки$/\1/p')
[ -n "$id" ] || fail "no ID of СостоянияЗаявки: $out"
check 0 "" --db "$db" enums СостоянияЗаявки
byName=$out
check 0 "" --db "$db" enums "$id"
[ "$out" = "$byName" ] || fail "enums $id differs from enums СостоянияЗаявки: $out"

# --config names a folder or a file that is no registry.
check 2 "folder" --db "$db" --config "$dir" layers
check 2 "--config" --db "$db" --config "$bad" layers
echo "PASS"
