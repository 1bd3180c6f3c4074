#!/bin/sh
# The request screen as its user sees it: the rights on the operations of
# "Демо.Заявки" hide (and disable) the tool button "Сохранить" for the
# economists, but not for ivanov, whose own record allows it; the rights on
# "Бюджет.Заявки" keep the economists to the requests in state 1. A user no
# record names and a run without --user see everything.
# Usage: operation_rights_show_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/operation-rights-test-$$.fdb"
cfg="$dir/operation-rights-test-$$.xml"
png="$dir/operation-rights-test-$$"
mkdir -p "$dir"
rm -f "$db" "$png"-*.png
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg" "$png"-*.png' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
cp "$config" "$cfg" || fail "no demo configuration"

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# show USER (empty: none) PNG-NAME [ARGS...]: the screen's control tree.
show() {
  who=$1
  name=$2
  shift 2
  if [ -n "$who" ]; then
    "$vantor" --db "$db" --config "$cfg" --user "$who" show Демо.Заявки --layer Бюджет.Заявки --tree \
      --png "$png-$name.png" "$@"
  else
    "$vantor" --db "$db" --config "$cfg" show Демо.Заявки --layer Бюджет.Заявки --tree --png "$png-$name.png" "$@"
  fi
}
save_line() { echo "$out" | grep -E '^ +TToolButton Сохранить "Сохранить" '; }
# The requests' grid is the first named "grid" (the lines' grid follows).
rows() { echo "$out" | sed -n 's/^grid grid: [0-9]* columns, \([0-9]*\) rows$/\1/p' | head -1; }
colours() { echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p'; }

# Table: user, hidden save button (1/0), requests seen, the first request.
while read -r who name hidden count first; do
  [ "$who" = "-" ] && who=""
  out=$(show "$who" "$name") || fail "show as '$who' exited $?"
  line=$(save_line) || fail "$name: no save button in the tree"
  case "$line" in
    *" hidden") [ "$hidden" = 1 ] || fail "$name: the save button is hidden" ;;
    *) [ "$hidden" = 0 ] || fail "$name: the save button is shown: $line" ;;
  esac
  [ "$(rows)" = "$count" ] || fail "$name: $(rows) requests instead of $count"
  echo "$out" | grep -Eq "^  \| $first \|" || fail "$name: the request $first is not shown"
  [ "$(echo "$out" | grep -c '^  | З-001 |')" -eq $((count - 1)) ] || fail "$name: З-001 shown wrongly"
  [ "$(colours)" -ge 16 ] 2>/dev/null || fail "$name: the picture looks blank"
  [ -s "$png-$name.png" ] || fail "$name: no PNG written"
  echo "$name: ok"
done <<'TABLE'
petrov petrov 1 1 З-002
PETROV petrov-upper 1 1 З-002
ivanov ivanov 0 1 З-002
sidorova sidorova 0 2 З-001
- none 0 2 З-001
TABLE

# The restricted user's picture is not the unrestricted one.
cmp -s "$png-petrov.png" "$png-sidorova.png" && fail "petrov's screen looks like sidorova's"

# The rights and --where together: petrov finds no request З-001.
out=$(show petrov where --where Номер=З-001) || fail "show with --where exited $?"
[ "$(rows)" = 0 ] || fail "petrov sees З-001 through --where"
echo PASS
