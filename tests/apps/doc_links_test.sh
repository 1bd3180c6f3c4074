#!/bin/sh
# Links to a document through the host program: show doc-links lists the
# links of the demo's kind of expenses and draws the links window; a record
# nothing refers to opens no window; wrong input is refused; the link
# controllers are no longer pending; the links are found by name through
# run-script.
# Usage: doc_links_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/doc-links-test-$$.fdb"
png="$dir/doc-links-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" show doc-links --layer НСИ.ВидыРасходов --where Код=1 --png "$png" --tree 2>&1) ||
  fail "show doc-links exited $?: $out"
expect "^links: 2$"
expect "^0  Демо\.ЛимитыПоВидам  8877201  Код вида расходов=1;$"
expect "^1  Демо\.ЛимитыПоВидам  8877201  Код вида расходов=1;$"
expect "\"Ссылки на документ\""
expect "^grid grid: [0-9]+ columns, 2 rows$"
expect "\| Лимиты по видам расходов \| Код вида расходов=1; \| Ссылка \| 0 \| -1 \|"
expect "\| Лимиты по видам расходов \| Код вида расходов=1; \| Ссылка \| 1 \| -1 \|"
expect "^png: .* colours\)$"
colours=$(echo "$out" | sed -n 's/^png: .*, \([0-9]*\)+* colours)$/\1/p')
[ -n "$colours" ] && [ "$colours" -gt 8 ] || fail "blank links window: $colours"
[ -s "$png" ] || fail "no png written"

# A kind nothing refers to: no window.
out=$("$vantor" --db "$db" show doc-links --layer НСИ.ВидыРасходов --where Код=2 --tree 2>&1) || fail "no links exited $?"
expect "^links: 0$"
refuse "Ссылки на документ"

# Wrong input: no layer, no row, an unknown layer, a hostile value.
out=$("$vantor" --db "$db" show doc-links --tree 2>&1)
[ $? -eq 2 ] || fail "doc-links without --layer accepted"
expect "needs --layer ALIAS"
out=$("$vantor" --db "$db" show doc-links --layer НСИ.ВидыРасходов --where Код=99 --tree 2>&1)
[ $? -eq 1 ] || fail "a missing row did not exit 1"
expect "^vantor: нет записи документа в слое НСИ\.ВидыРасходов$"
out=$("$vantor" --db "$db" show doc-links --layer Нет.ТакогоСлоя --tree 2>&1)
[ $? -eq 1 ] || fail "an unknown layer did not exit 1"
out=$("$vantor" --db "$db" show doc-links --layer НСИ.ВидыРасходов --where "Наименование=x' or '1'='1" --tree 2>&1)
[ $? -eq 1 ] || fail "a hostile value found a row"

# The finder that shows its window, described as a pipeline: the links of
# the first kind found and shown.
out=$("$vantor" --db "$db" run-script Платформа.Слои.ЛинкиКДокументу.НайтиИПоказатьМодально --with Документ=НСИ.ВидыРасходов \
  НайтиВсе=true Рекурсивно=false ТолькоТранзитивные=false ПоказатьОтклоненные=false 2>&1) || fail "find and show exited $?: $out"
expect "^Линки = \[<TDocLinkInfo>, <TDocLinkInfo>\]$"

# The four link controllers are built.
out=$("$vantor" info --pending) || fail "info --pending exited $?"
refuse "ЛинкиКДокументу"

# By name: the links of the first kind, and the filter's flag field.
out=$("$vantor" --db "$db" run-script Платформа.Слои.ЛинкиКДокументу.НайтиЛинки --with Документ=НСИ.ВидыРасходов 2>&1) ||
  fail "НайтиЛинки exited $?"
expect "^Линки = \[<TDocLinkInfo>, <TDocLinkInfo>\]$"
out=$("$vantor" --db "$db" run-script Платформа.Слои.ЛинкиКДокументу.НайтиЛинки 2>&1)
[ $? -eq 1 ] || fail "НайтиЛинки without a document did not exit 1"
expect "Документ"

# The option is in --help.
out=$("$vantor" show --help)
expect "^  show doc-links --layer ALIAS"
echo "doc links: ok"
