#!/usr/bin/env bash
# Memory of `vantor --db DB show layer --layer ALIAS --png FILE` over a layer
# of 30 columns (15 integers, 15 texts) at 10,000 and 100,000 rows, the
# layer open_benchmark opens. The peak resident size of the run (GNU time's
# maximum resident set size) less that of the same run over none of the
# rows (--where ID=0: the libraries, the screen, the fonts) is what the rows
# take; x_values = that / the bytes of the values the layer holds (8 bytes
# a field that is not a text, the bytes of the texts), as open_benchmark
# counts them. The plain way of holding the rows is their values' bytes, so
# x_plain is x_values.
# Usage: tests/benchmarks/show_memory_benchmark.sh [build-dir]
set -euo pipefail
BIN=${1:-build}/bin/vantor
ISQL=$(command -v isql-fb || command -v isql)
TIME=/usr/bin/time
[[ -x $TIME ]] || { echo "needs GNU time at $TIME" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VANTOR_FIREBIRD_DIR="$work/fb"
mkdir -p "$VANTOR_FIREBIRD_DIR"
isql_run() {
  env FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
    "$ISQL" -q -ch UTF8 -user SYSDBA "$@"
}

db="$work/show.fdb"
"$BIN" create-demo-db "$db" >/dev/null

two() { printf '%02d' "$1"; }
{
  for l in 0 1; do
    id=$((7300 + l))
    rows=$((l == 0 ? 10000 : 100000))
    echo "insert into Vozadi (ID, Name, LayerType, TableName, Alias) values ($id, 'Ш', 1, 'LayerData', 'Бенч.Широкий$l');"
    ints="" strs="" intValues="" strValues=""
    for k in $(seq 0 14); do
      echo "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize,
        FieldPosition) values ($id$((100 + 2 * k)), $id, 'Число$(two "$k")', 'Число$(two "$k")', 'IntField$(two "$k")',
        1, 0, 255, $((2 * k + 1)));"
      echo "insert into LayerFields (ID, RecordIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, FieldSize,
        FieldPosition) values ($id$((101 + 2 * k)), $id, 'Текст$(two "$k")', 'Текст$(two "$k")', 'StrField$(two "$k")',
        3, 0, 255, $((2 * k + 2)));"
      ints+=", IntField$(two "$k")"
      strs+=", StrField$(two "$k")"
      intValues+=", :i + $k"
      strValues+=", 'Значение $k ' || :i"
    done
    echo "set term ^;"
    echo "execute block as declare i integer = 1; begin while (i <= $rows) do begin
      insert into LayerData (ID, LayerRef$ints$strs) values ($(((l + 1) * 100000000)) + :i, $id$intValues$strValues);
      i = i + 1; end end^"
    echo "set term ;^"
  done
  echo 'commit;'
} | isql_run "$db" >/dev/null

# Peak resident bytes of one show run.
peak() {
  "$TIME" -f %M -o "$work/rss" "$BIN" --db "$db" show layer --layer "$1" --png "$work/shot.png" "${@:2}" \
    >/dev/null 2>&1
  echo $(($(cat "$work/rss") * 1024))
}

# The fields of the layer's dataset that are not texts (its system fields,
# the 15 numbers, the entity index) and those that are texts, as open_benchmark
# finds them: 41 and 22.
numbers=41
for l in 0 1; do
  alias="Бенч.Широкий$l"
  texts=0
  sum=""
  for k in $(seq 0 14); do sum+="${sum:+ + }coalesce(octet_length(StrField$(two "$k")), 0)"; done
  read -r rows texts < <(echo "select count(*), sum($sum) from LayerData where LayerRef = $((7300 + l));" |
    isql_run "$db" | awk 'NF == 2 && $1 ~ /^[0-9]+$/ { print $1, $2 }')
  values=$((rows * 8 * numbers + texts))
  empty=$(peak "$alias" --where ID=0)
  full=$(peak "$alias")
  awk -v r="$rows" -v e="$empty" -v f="$full" -v v="$values" 'BEGIN {
    printf "show layer rows=%-7d empty_MB=%.1f peak_MB=%.1f rows_MB=%.1f values_MB=%.1f x_values=%.2f x_plain=%.2f\n",
      r, e / 1e6, f / 1e6, (f - e) / 1e6, v / 1e6, (f - e) / v, (f - e) / v }'
done
