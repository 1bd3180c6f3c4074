#!/bin/sh
# "info --pending" lists the names still to come, unit by unit, and never a
# name that the start-up registers: not in the workplace editions, not in the
# server's, and not a script module's ProgID.
# Usage: pending_names_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/pending-names-test-$$.fdb"
tmp="$dir/pending-names-test-$$"
mkdir -p "$dir" "$tmp"
rm -f "$db"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
"$vantor" info --pending >"$tmp/pending.txt" || fail "info --pending exited $?"
# Unit, name and class of every row.
awk 'seen && !/^rows: / { print $1, $2, $3 } /^-+$/ { seen = 1 }' "$tmp/pending.txt" >"$tmp/rows.txt"
count=$(sed -n 's/^pending names: \([0-9]*\)$/\1/p' "$tmp/pending.txt")
[ -n "$count" ] || fail "no count line"
[ "$count" -eq "$(wc -l <"$tmp/rows.txt")" ] || fail "the count $count is not the number of rows"
[ "$count" -ge 1 ] || fail "only $count names pending"
awk 'NF != 3 { print "FAIL: a row without unit, name or class: " $0 }' "$tmp/rows.txt"
dups=$(awk '{ print $2 }' "$tmp/rows.txt" | sort | uniq -d)
[ -z "$dups" ] || fail "listed twice: $dups"

# What the start-up registers: the factories, the named objects and the
# registered names of both editions, and the ProgIDs of the classes.
for edition in tolvar server; do
  "$vantor" --db "$db" --edition "$edition" info >"$tmp/info-$edition.txt" || fail "info --edition $edition exited $?"
  awk '/^(factories|named objects|registered names): / { on = 1; next }
       /^[a-z]/ { on = 0 }
       on && !/^-+$/ { for (i = 1; i <= NF; ++i) print $i }' "$tmp/info-$edition.txt"
done >"$tmp/registered.txt"
grep -q "^Платформа.Слои.ВычислитьФормулу$" "$tmp/registered.txt" || fail "the registered names were not read"
"$vantor" describe | awk '{ print $1 }' >>"$tmp/registered.txt" || fail "describe exited $?"
both=$(awk 'NR == FNR { registered[$1] = 1; next } ($2 in registered) { print $2 }' "$tmp/registered.txt" "$tmp/rows.txt")
[ -z "$both" ] || fail "pending and registered: $both"

# Rows of units whose routine is not written and of units that exist; the
# unit another unit's routine calls has none left.
while IFS='|' read -r unit name class; do
  grep -qx "$unit $name $class" "$tmp/rows.txt" || fail "not pending: $unit $name $class"
done <<'EOF'
uLayerViews|Платформа.Представления.ПарсерСтрокиИсточника|TViewSourceStringParser
EOF
# The layer-administration library answers for its own classes: the ones
# it serves are not pending.
! grep -q "^liblayers mirvel.TaxLayersLinear " "$tmp/rows.txt" || fail "the linear form is listed as pending"
for served in TaxLayers TaxLayerHandBook TaxEnums TaxLayerTasks; do
  ! grep -q "^liblayers mirvel.$served " "$tmp/rows.txt" || fail "$served is listed as pending"
done
# The layer tasks form's factory takes its three kinds.
! grep -q "^uLayerTasks " "$tmp/rows.txt" || fail "the layer tasks form's kinds are listed as pending"
# The hierarchical form's factory takes its six kinds.
! grep -q "^uHierarchical " "$tmp/rows.txt" || fail "the hierarchical form's kinds are listed as pending"
! grep -q "^uModificationsConstraintParamsControllers " "$tmp/rows.txt" || fail "the amendment-parameter unit still pending"
! grep -q "^uLayerControllers " "$tmp/rows.txt" || fail "the layer controllers' unit still pending"
# Units in the order the layers manager runs them; a unit another routine
# calls comes after them.
order=$(awk '{ print $1 }' "$tmp/rows.txt" | uniq | tr '\n' ' ')
case "$order" in
  "uLayerViews "*) ;;
  *) fail "units out of order: $order" ;;
esac
echo "pending names: ok ($count)"
