#!/bin/sh
# The host program shows screens offscreen: a layer of the demo database in
# a form with its grid, rendered into a PNG that is not blank, and its
# control tree; the built-in controls form; bad input is refused, and the
# server edition has no screens; screens holding a main menu close without
# a fault.
# Usage: show_test.sh VANTOR WORKDIR CONFIG (the demo configuration)
set -u
vantor=$1
dir=$2
config=$3
db="$dir/show-test-$$.fdb"
png="$dir/show-test-$$.png"
mkdir -p "$dir"
# A screen run keeps what it saved (a grid's state) in its --config file:
# the runs here work on a copy, never on the one in the source tree.
config_copy="$dir/show-config-$$.xml"
cp "$config" "$config_copy" || { echo "FAIL: no demo configuration"; exit 1; }
config=$config_copy
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" show Бюджет.Заявки.Строки --png "$png" --tree) || fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^TForm LayerForm \"Строки бюджетной заявки\" alNone 0,0,760x420$"
expect "^  TPanel TopPanel \"\" alTop 0,0,760x30$"
expect "^  TStatusBar StatusBar \"\" alBottom 0,401,760x19$"
expect "^  TCoolGrid Grid \"\" alClient 0,30,760x371$"
expect "^png: .*show-test-.*\.png \(760x420, [0-9]+\+? colours\)$"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the picture looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

# Screens holding a main menu close without a fault.
for screen in Платформа.Представления.ГлавноеМеню Демо.Заявки.Представление; do
  "$vantor" --db "$db" --config "$config" show "$screen" --tree >/dev/null || fail "show $screen exited $?"
done

# A view described in the demo database, built by "System.Views".
rm -f "$png"
out=$("$vantor" --db "$db" show Демо.Анкета --png "$png" --tree) || fail "show of a view exited $?"
echo "$out"
expect "^TForm ViewForm \"Демо.Анкета\" alNone 0,0,640x420$"
expect "^    TLabel Заголовок \"Анкета участника\" alTop 0,0,640x34$"
expect "^    TPanel Флаги \"\" alClient "
expect "^      TCheckBox Согласие \"Согласен на обработку данных\" alTop "
expect "^        TRadioButton ВариантДа \"Участвую\" alLeft "
expect "^    TCoolBar Polosy \"\" alBottom "
expect "^      TCheckBox Подвал \"Полоса второго ряда\" "
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the view looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG of the view written"

# The explorer: a split pane with the tree, the 9 px bar with its button
# and the memo filling, above a bar of the input controls in their order.
rm -f "$png"
out=$("$vantor" --db "$db" show Демо.Проводник --png "$png" --tree) || fail "show of the explorer exited $?"
echo "$out"
expect "^    TSplitPane Разделитель \"\" alClient "
expect "^      TSplitPanel SplitPanel \"\" alLeft 200,0,9x"
expect "^      TTreeView Дерево \"\" alLeft 0,0,200x"
expect "^      TMemo Текст \"Описания экранов читаются из системных слоёв.\" alClient 209,0,"
expect "^    TToolBar Vvod \"\" alBottom "
order=$(echo "$out" | sed -n 's/^      \(T[A-Za-z]*\) \([^ ]*\) .*/\1:\2/p' | tr '\n' ' ')
case "$order" in
  *"TEdit:Поиск TComboBox:Раздел TListBox:Список TCheckListBox:Флажки TSpeedButton:Кнопка"*) ;;
  *) fail "input controls out of order: $order" ;;
esac
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the explorer looks blank ($colours colours)"

# The layer screen, a user interface in the project section: its parts
# bear the standard names, it opens its own layer, the grid shows the
# layer's columns and rows and the lines grid the current request's lines
# (its init pipeline handed the datasets to the grids), and the picture is
# drawn.
rm -f "$png"
out=$("$vantor" --db "$db" --config "$config" show Демо.Заявки --png "$png" --tree) || fail "show of the layer screen exited $?"
echo "$out"
# The window takes the width of the request grid's columns.
expect "^TForm SectionFrame \"Демо.Заявки\" alNone 0,0,1528x520$"
expect "^  TPanel SectionHost \"\" alClient "
expect "^    TaxVizaZover axVizaZover \"\" alClient "
expect "^            TToolBar panyeltminstrymyentov \"\" alTop "
expect "^            TCoolGrid grid \"\" alClient "
expect "^          TPanel panyeltmdyetalizacij \"\" alBottom "
expect "^            TTabControl syelyektordyetalizacii \"\" alClient "
expect "^grid grid: [0-9]+ columns, 2 rows$"
expect "^  \| .*Номер.*"
[ "$(echo "$out" | grep -c '^grid grid: ')" -eq 2 ] || fail "the layer screen should show two grids"
echo "$out" | sed -n '/^grid grid: /{n;n;p;}' | tail -1 | grep -q "| Фонд оплаты труда |" || fail "the lines grid should show the first request's lines"
# Side pictures of the requests from the dates of acceptance and rejection:
# the images of the picture "Рассмотрение" (rejected 0, accepted 1) are the
# grid's record images, with the request states' seven (the demo's requests have
# no state: an empty hint).
expect "^  record images: 9$"
expect "^  row 1 images 1: Документ принят;$"
expect "^  row 2 images 0: Документ отклонен;$"
[ "$(echo "$out" | grep -c '^  record images: ')" -eq 1 ] || fail "only the requests grid has side pictures"
# Without the configuration registry the screen's picture collection is
# not there: the section's Init fails, and the one line names the option
# the screen needs (exit 2); the log names the list path.
err=$("$vantor" --db "$db" show Демо.Заявки --tree 2>&1 >/dev/null); rc=$?
[ $rc -eq 2 ] || fail "the screen without its pictures should exit 2, not $rc"
[ "$(echo "$err" | head -1)" = "vantor: show Демо.Заявки needs --config FILE (it reads its resources from the configuration registry file)" ] ||
  fail "unexpected error: $err"
err=$("$vantor" --db "$db" --log-level 2 show Демо.Заявки --tree 2>&1 >/dev/null)
echo "$err" | grep -q "В реестре не найдены ресурсы картинок по пути: Толвар.Ресурсы.Наборы картинок" ||
  fail "the log should name the list path: $err"
# The grids are set up by the layers' customizers: the columns of the
# layer's fields in field order with their labels, the hidden system
# fields hidden, so the first column shown is a user field.
expect "^  \| Номер \| Дата \| Организация \| Состояние \| Сумма, руб\. \|"
# A reference shows through its linked fields (its own column is hidden).
expect "^  \| Наименование вида расходов \| Код вида расходов \|"
for system in ID TaskRef AcceptDate RejectDate DateOpen DateClose AttachedFiles LayerRef; do
  echo "$out" | grep '^  | ' | grep -q "| $system |" && fail "the system column $system should be hidden"
done
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the layer screen looks blank ($colours colours)"
# Its menus and buttons come from their descriptions: the screen's main
# menu follows the window's own in the menu bar, its items by position; the
# tool bar's buttons by index; the component panels each followed by a
# separator in the second tool bar; the show-details button keeps its name.
bar=$(echo "$out" | sed -n '/^menu bar:$/,/^grid /p')
echo "$bar" | grep -A5 '^  menu "Данные"$' | tr '\n' '|' |
  grep -q '^  menu "Данные"|    menu "Обновить"|    menu "Сохранить"|    menu "Отменить"|  menu "Справка"|' ||
  fail "the screen's main menu should follow in the menu bar: $bar"
echo "$bar" | grep -q '^  menu "Окно"$' || fail "the window keeps its own menu"
buttons=$(echo "$out" | sed -n '/TToolBar panyeltminstrymyentov/,/TCoolGrid grid/p' | awk '{print $2}' | tr '\n' ' ')
[ "$buttons" = "panyeltminstrymyentov knopka_pokazdyetalizacii navigatordannyh Отменить Сохранить Обновить IncidentSeparator1 buttonIncidents IncidentSeparator2 button1 button2 button3 grid " ] ||
  fail "the tool bar's buttons in index order: $buttons"
panels=$(echo "$out" | sed -n '/TToolBar panyeltkomponyentov/,/TMainMenuControl/p' | awk '{print $2}' | tr '\n' ' ')
[ "$panels" = "panyeltkomponyentov Просмотр Печать separator0 Выгрузить Загрузить separator1 glavnoyemenyu " ] ||
  fail "the component panels with their separators: $panels"
# Over a caller's layer: the screen shows the rows it was given.
out=$("$vantor" --db "$db" --config "$config" show Демо.Заявки --layer Бюджет.Заявки --where Номер=З-002 --tree) ||
  fail "show of the layer screen over a layer exited $?"
expect "^    TaxVizaZover axVizaZover "
expect "^grid grid: [0-9]+ columns, 1 rows$"
expect "^  row 1 images 0: Документ отклонен;$"
echo "$out" | sed -n '/^grid grid: /{n;n;p;}' | tail -1 | grep -Eq "^  \| [^|]*\| 4 \| .* 30 000.00 \| 30 000.00 \|" || fail "the lines grid should show the given request's lines"
"$vantor" --db "$db" show Демо.Заявки --layer Нет.ТакогоСлоя --tree 2>/dev/null; [ $? -eq 1 ] || fail "an unknown layer of a screen should exit 1"
# The kinds of expenses with the picture column over their field "Значок",
# first, before the columns of the set-up (the fields, then the control and
# audit columns).
out=$("$vantor" --db "$db" --config "$config" show Демо.ВидыРасходов --layer НСИ.ВидыРасходов --tree --png "$png") ||
  fail "show of the kinds of expenses exited $?"
expect "^grid grid: 9 columns, 5 rows$"
expect "^  \| Значок \| Код \| Статья расходов \| Результат контроля \| Авторизация \| Автор \|"
expect "^  \| Звезда \| 1 \| Оплата труда \|"
expect "^png: .*\(1210x520, [0-9]+\+? colours\)$"
# The requests grouped by their state: the screen's init pipeline asks for a
# grouping manager on its grid and groups by "Состояние". Each group row
# stands before its request, its caption in the node column (first, with
# no title of its own), the group's sum in its own cell, nothing in the
# columns without a summary; the grouping's own fields are no columns.
rm -f "$png"
# (sidorova sees every request: the rights on the requests do not name her.)
out=$("$vantor" --db "$db" --user sidorova --config "$config" show Демо.ЗаявкиПоСостояниям --layer Бюджет.Заявки --tree --png "$png") ||
  fail "show of the grouped requests exited $?"
echo "$out" | sed -n '/^grid grid: /,/^  widths: /p'
expect "^grid grid: 12 columns, 4 rows$"
expect "^  \|  \| Номер \| Дата \| Организация \| Состояние \| Сумма, руб\. \|"
rows=$(echo "$out" | sed -n '/^grid grid: /,/^  widths: /p' | sed -n '3,6p' | cut -d'|' -f2-7 | sed 's/ *$//')
[ "$rows" = " ▾ Состояние: Черновик |  |  |  | Черновик | 42 000.00
       | З-002 | 01.02.2024 | 10103 | Черновик | 42 000.00
 ▾ Состояние: Отправлена |  |  |  | Отправлена | 150 000.00
       | З-001 | 15.01.2024 | 10102 | Отправлена | 150 000.00" ] || fail "group rows before their requests: $rows"
for system in _AutoGroupData _AutoGroupDataNote _AutoGroupDataCounter; do
  echo "$out" | grep '^  | ' | grep -q "| $system |" && fail "the grouping field $system should be no column"
done
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the grouped requests look blank ($colours colours)"
[ -s "$png" ] || fail "no PNG of the grouped requests written"
# A user interface in the project section: the section fills the window,
# its client panel holds the screen's view, and the init pipeline has placed
# the hint screen into the view's area; the listener on "ПослеУстановки"
# switched the mailing box off until consent is given.
rm -f "$png"
out=$("$vantor" --db "$db" show Демо.ЭкранАнкеты --png "$png" --tree) || fail "show of a user interface exited $?"
echo "$out"
# The section sits in the frame: menu bar on top (19 pixels), the tool bar
# with the frame's own button (the section's "Бюджет" and message-window
# buttons go: no budgets, no messenger in a batch run), the status bar below.
expect "^TForm SectionFrame \"Демо.ЭкранАнкеты\" alNone 0,0,760x520$"
expect "^  TToolBar ToolBar \"\" alTop 0,19,760x[0-9]+$"
expect "^    TToolButton RefreshButton \"Обновить\" "
[ "$(echo "$out" | grep -c '^    TToolButton ToolButton')" -eq 0 ] ||
  fail "a batch run offers no messenger and the demo no budgets: no section buttons"
expect "^  TStatusBar StatusBar \"\" alBottom 0,501,760x19$"
expect "^  TPanel SectionHost \"\" alClient 0,[0-9]+,760x[0-9]+$"
expect "^    TaxVizaZover axVizaZover \"\" alClient 0,0,760x[0-9]+$"
expect "^      TPanel pVizaZover \"\" alClient 0,0,760x[0-9]+$"
expect "^        TPanel [^ ]* \"\" alClient 0,0,760x[0-9]+$"
expect "^          TPanel [^ ]* \"Рассылка после согласия\" alRight [0-9]+,[0-9]+,180x"
echo "$out" | grep -q "TCheckBox Рассылка .* disabled" || expect "^            TCheckBox Рассылка "
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the user interface looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG of the user interface written"
# With a layer: the screen gets the layer and its dataset.
out=$("$vantor" --db "$db" show Демо.ЭкранАнкеты --layer НСИ.ВидыРасходов --where Код=1 --tree) ||
  fail "show of a user interface over a layer exited $?"
expect "^    TaxVizaZover axVizaZover "
"$vantor" --db "$db" show Демо.ЭкранАнкеты --layer Нет.ТакогоСлоя --tree 2>/dev/null; [ $? -eq 1 ] ||
  fail "a user interface over an unknown layer should exit 1"

# Every screen the list names opens, given the options the list states
# (a layer that suits it from the table below); a screen whose need the
# list cannot tell says which option it needs (exit 2, one line) and opens
# with it. Internal windows, class names, element views and layers are not
# listed; a listed name is listed once.
list=$("$vantor" --db "$db" show --list) || fail "show --list exited $?"
echo "$list"
names=$(echo "$list" | sed -n '3,$p' | grep -v '^element views\|^rows: ' | awk '{print $1}')
[ "$(echo "$names" | sort | uniq -d)" = "" ] || fail "listed twice: $(echo "$names" | sort | uniq -d)"
for internal in ИнтерфейсМодальногоОкна ИнтерфейсМастера ИнтерфейсСвязиЗаписей СсылкиНаДокумент TButton _Платформа \
  Платформа. НСИ.ВидыРасходов Демо.Анкета Демо.Заявки.Представление; do
  echo "$names" | grep -q "$internal" && fail "$internal should not be listed"
done
for screen in controls layer Демо.Заявки Демо.ЭкранАнкеты Демо.МастерАнкеты Демо.Проводник; do
  echo "$names" | grep -qx "$screen" || fail "$screen is not listed"
done
layer_for() {
  case $1 in
    bk-structure) echo Классификаторы.СтруктураБК.ДеревоБК ;;
    layer-sums) echo Демо.СметыПоСтатьям ;;
    field-handbook) echo Демо.ПлатежиОрганизаций ;;
    request | requests-compare) echo НСИ.Заявки.Заголовок ;;
    Демо.ТаблицаПоправок) echo РеестрПоправок.ПоправкиКЗакону.Заявки ;;
    *) echo Бюджет.Заявки ;;
  esac
}
for name in $names; do
  needs=$(echo "$list" | grep "^$name " | head -1)
  set -- show "$name" --png "$png"
  case $needs in
    *"--layer ALIAS"*) set -- "$@" --layer "$(layer_for "$name")"
      case $needs in *"--fields FIELD"*) set -- "$@" --fields Организация ;; esac
      # The comparison of change requests: those of one handbook.
      [ "$name" = requests-compare ] && set -- "$@" --where АлиасСлоя=НСИ.ТипыУчреждений ;;
    # The dialogs over a layer's field descriptions: the demo take-from layer.
    *"--layer Платформа.Слои.ОписанияПолей"*) set -- "$@" --layer Платформа.Слои.ОписанияПолей --where СлойИД=8686100 ;;
    # The layer-description editor: the layer record of the demo limits.
    *"--layer Платформа.Слои.ОписанияСлоев"*)
      set -- "$@" --layer Платформа.Слои.ОписанияСлоев --where АлиасСлоя=Демо.ЛимитыПоВидам ;;
    # The comparison of a backup copy: a copy of the demo contracts.
    *"--layer Платформа.РезервноеКопирование.КопииЗаголовок"*)
      copy=$("$vantor" --db "$db" run-script Платформа.РезервноеКопирование.ЗаписатьСлои АлиасыСлоев=Демо.Обмен.Договоры \
        НазваниеКопии=обзор 2>/dev/null | sed -n 's/^ИДКопии = //p')
      set -- "$@" --layer Платформа.РезервноеКопирование.КопииЗаголовок --where "ИД=$copy" ;;
    # The hierarchical form: the demo's description in the configuration.
    *"--interface PATH"*) set -- --config "$config" "$@" --interface . ;;
  esac
  # The administrator's screen compares the requests of one handbook.
  [ "$name" = НСИ.Заявки.Администратор.Сравнение ] &&
    set -- "$@" --layer НСИ.Заявки.Заголовок --where АлиасСлоя=НСИ.ТипыУчреждений
  err=$("$vantor" --db "$db" "$@" 2>&1 >/dev/null); rc=$?
  if [ $rc -eq 2 ]; then
    case $err in
      *"needs --layer ALIAS"*) set -- "$@" --layer "$(layer_for "$name")" ;;
      *"needs --config FILE"*) set -- --config "$config" "$@" ;;
      *) fail "show $name exited 2 without naming an option: $err" ;;
    esac
    err=$("$vantor" --db "$db" "$@" 2>&1 >/dev/null); rc=$?
  fi
  [ $rc -eq 0 ] || fail "listed screen $name exited $rc: $err"
done
# A screen that needs a layer, without one: one line naming the option.
err=$("$vantor" --db "$db" show Демо.МастерЗаявки --tree 2>&1 >/dev/null); rc=$?
[ $rc -eq 2 ] || fail "the layer wizard without --layer exited $rc"
[ "$(echo "$err" | head -1)" = "vantor: show Демо.МастерЗаявки needs --layer ALIAS (it works on the rows of a layer)" ] ||
  fail "the layer wizard without --layer: $err"
# With --all: element views and layers too; a filter keeps the names or
# captions that hold it.
all=$("$vantor" --db "$db" show --list --all Расход) || fail "show --list --all exited $?"
echo "$all" | grep -Eq "^НСИ\.ВидыРасходов +layer " || fail "no layer in the whole list: $all"
echo "$all" | grep -Eq "^Демо\.ВидыРасходов +user interface" || fail "no screen in the filtered list: $all"
echo "$all" | grep -q "^Демо\.Анкета " && fail "the filter should leave Демо.Анкета out: $all"
"$vantor" --db "$db" show Демо.Анкета --all --tree 2>/dev/null; [ $? -eq 2 ] || fail "--all without --list accepted"
# A layer whose rows lie in another database names the option it needs.
all=$("$vantor" --db "$db" show --list --all Демо.Валюты) || fail "show --list --all Демо.Валюты exited $?"
echo "$all" | grep -Eq "^Демо\.Валюты +layer +--user LOGIN +Валюты" || fail "the second database's layer needs --user: $all"
# A mistyped layer of a screen: the nearest aliases.
err=$("$vantor" --db "$db" show Демо.ЭкранАнкеты --layer Бюджет.Заявкии --tree 2>&1 >/dev/null); rc=$?
[ $rc -eq 1 ] || fail "a mistyped layer of a screen exited $rc"
echo "$err" | grep -q "ближайшие: Бюджет.Заявки" || fail "no nearest alias: $err"

# A long alias keeps its whole title: the form grows to hold it.
long=Платформа.Версионность.Формирование.ОписаниеПереходов.ГруппыКлассификаторов.Состав
out=$("$vantor" --db "$db" show "$long" --tree) || fail "show of $long exited $?"
form_w=$(echo "$out" | sed -n 's/^TForm LayerForm .* 0,0,\([0-9]*\)x.*/\1/p')
title=$(echo "$out" | sed -n 's/^    TLabel LayerTitle .* \([0-9]*\),[0-9]*,\([0-9]*\)x.*/\1 \2/p')
set -- $title
[ -n "$form_w" ] && [ -n "${2:-}" ] && [ $(( $1 + $2 )) -le "$form_w" ] && [ "$2" -gt 300 ] ||
  fail "the layer title is cut: form $form_w, title $title"

out=$("$vantor" show controls --tree) || fail "show controls exited $?"
expect "^TForm ControlsForm \"Элементы управления\""
expect "^  TTreeView Tree \"\" alLeft "
expect "^  TPageControl Pages \"\" alClient "
expect "^    TTabSheet MainSheet \"Общие\""

"$vantor" show 2>/dev/null; [ $? -eq 2 ] || fail "show without an argument should exit 2"
"$vantor" show controls 2>/dev/null; [ $? -eq 2 ] || fail "a window without a display should exit 2"
"$vantor" --edition server show controls --tree 2>/dev/null; [ $? -eq 2 ] || fail "the server edition should exit 2"
"$vantor" show НСИ.ВидыРасходов --tree 2>/dev/null; [ $? -eq 2 ] || fail "a layer without a database should exit 2"
"$vantor" --db "$db" show Нет.ТакогоСлоя --tree 2>/dev/null; [ $? -eq 1 ] || fail "an unknown layer should exit 1"
echo PASS
