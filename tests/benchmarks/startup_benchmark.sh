#!/usr/bin/env bash
# Start-up of a short command: `vantor --db DB layers` beside the plain way,
# an isql connect and select of the same rows (the layers' identifiers and
# names), both on the same embedded database with the same engine
# directories. Two sizes: the demo database as it is made, and the same with
# every layer and its field descriptions copied COPIES times by raw inserts.
# The median wall time of RUNS runs of each; x_plain = ours / the plain way.
# Usage: tests/benchmarks/startup_benchmark.sh [build-dir] [RUNS] [COPIES]
set -euo pipefail
BIN=${1:-build}/bin/vantor
RUNS=${2:-21}
COPIES=${3:-20}
((COPIES >= 1 && COPIES <= 20)) || { echo "COPIES must be 1 to 20" >&2; exit 2; }
ISQL=$(command -v isql-fb || command -v isql)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VANTOR_FIREBIRD_DIR="$work/fb"
mkdir -p "$VANTOR_FIREBIRD_DIR"
plain_env=(env FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock"
  FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp")

# Median of RUNS wall times of a command, in microseconds.
median_us() {
  local times=() s e
  for _ in $(seq "$RUNS"); do
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1
    e=$(date +%s%N)
    times+=($(((e - s) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p"
}

isql_run() { "${plain_env[@]}" "$ISQL" -q -ch UTF8 -user SYSDBA "$@"; }

measure() {
  local db=$1 label=$2
  echo 'select ID, Name from Vozadi;' >"$work/select.sql"
  local layers rows ours plain
  layers=$("$BIN" --db "$db" layers | sed -n 's/^aliases: //p')
  rows=$(isql_run -i "$work/select.sql" "$db" | grep -c '^ *[0-9]')
  # One run of each first, so that both meet a warm file cache.
  "$BIN" --db "$db" layers >/dev/null
  ours=$(median_us "$BIN" --db "$db" layers)
  plain=$(median_us isql_run -i "$work/select.sql" "$db")
  printf '%-10s layers=%-5s rows=%-5s vantor_us=%-8s isql_us=%-8s x_plain=%s\n' "$label" "$layers" "$rows" \
    "$ours" "$plain" "$(awk -v a="$ours" -v b="$plain" 'BEGIN { printf "%.2f", a / b }')"
}

# The part of a start that no database is in: the program with the platform
# and its libraries (`--version`), then also both deliverables loaded and
# started (`info --pending`), beside the plain client's own start (`isql -z`).
measure_start() {
  local version libraries plain
  "$BIN" info --pending >/dev/null
  version=$(median_us "$BIN" --version)
  libraries=$(median_us "$BIN" info --pending)
  plain=$(median_us "$ISQL" -z -q -i /dev/null)
  printf '%-10s version_us=%-8s libraries_us=%-8s isql_start_us=%s\n' start "$version" "$libraries" "$plain"
}
measure_start

db="$work/startup.fdb"
"$BIN" create-demo-db "$db" >/dev/null
measure "$db" demo

# Each copy k of a layer: identifier + k * 100,000,000 (up to 20 copies in an INTEGER), alias and name marked
# with the copy's number; its fields alike, pointing at the copied layer.
{
  for k in $(seq "$COPIES"); do
    off=$((k * 100000000))
    cat <<SQL
insert into Vozadi (ID, Name, LayerType, TableName, ReadOnly, UseVersions, MacrosName, FacialAccCls, Alias, Version,
  Note, IsMultiBudget)
  select ID + $off, Name || '.Копия$k', LayerType, TableName, ReadOnly, UseVersions, MacrosName, FacialAccCls,
  Alias || '.Копия$k', Version, Note, IsMultiBudget from Vozadi where ID < 100000000;
insert into LayerFields (ID, RecordIndex, ProgIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, DefaultValue,
  ReadOnly, Required, Hidden, FieldSize, Mask, ClsName, ClsStoredName, EnumRef, HandlerName, LinkedField, LinkedName,
  AggregateFunc, Formula1, Formula2, FieldPosition, Width, ValidateValues, AggregationType, NaturalKey, FieldTypeRef)
  select ID + $off, RecordIndex + $off, ProgIndex, FieldName, DisplayLabel, DBName, FieldType, FieldRole, DefaultValue,
  ReadOnly, Required, Hidden, FieldSize, Mask, ClsName, ClsStoredName, EnumRef, HandlerName, LinkedField, LinkedName,
  AggregateFunc, Formula1, Formula2, FieldPosition, Width, ValidateValues, AggregationType, NaturalKey, FieldTypeRef
  from LayerFields where ID < 100000000 and RecordIndex in (select ID from Vozadi where ID < 100000000);
SQL
  done
  echo 'commit;'
} | isql_run "$db" >/dev/null
measure "$db" "x$((COPIES + 1))"
