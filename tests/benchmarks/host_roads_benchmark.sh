#!/usr/bin/env bash
# Host roads end to end on the demo database enlarged by raw inserts with N
# requests of "Бюджет.Заявки" (all in the workflow state "Черновик"), each
# road beside the plain way of the same work in isql on the same database
# with the same engine directories (whole processes both; the median wall
# time of RUNS runs; x_plain = ours / the plain way):
#   jump    `jump Бюджет.Заявки --all` (Черновик -> На рассмотрении) beside
#           a per-row update of the state with the record-version check;
#   edit    `edit Бюджет.Заявки --all --set Сумма=…` beside a per-row update
#           of the value with the record-version check;
#   export  `export Бюджет.Заявки` beside a select of the same rows (isql
#           writes them as its table).
# A road that writes works on a fresh copy of the enlarged database each run
# (the copy is not timed).
# Usage: tests/benchmarks/host_roads_benchmark.sh [build-dir] [RUNS] [N...]
#   (N defaults to 10000; VANTOR_BENCH_LARGE=1 adds 100000)
#   ROADS="jump edit export" picks the roads.
set -euo pipefail
BIN=$(realpath "${1:-build}")/bin/vantor
RUNS=${2:-3}
shift $(($# > 2 ? 2 : $#)) || true
SIZES=("$@")
if [ ${#SIZES[@]} -eq 0 ]; then
  SIZES=(10000)
  [ "${VANTOR_BENCH_LARGE:-0}" = 1 ] && SIZES+=(100000)
fi
ROADS=${ROADS:-"jump edit export"}
ISQL=$(command -v isql-fb || command -v isql)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VANTOR_FIREBIRD_DIR="$work/fb"
mkdir -p "$VANTOR_FIREBIRD_DIR"
plain_env=(env FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock"
  FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp")
isql_run() { "${plain_env[@]}" "$ISQL" -q -ch UTF8 -user SYSDBA "$@"; }

# Median of RUNS wall times of a command, in microseconds; PREPARE (if set)
# runs untimed before each run.
PREPARE=
median_us() {
  local times=() s e
  for _ in $(seq "$RUNS"); do
    [ -n "$PREPARE" ] && eval "$PREPARE"
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s%N)
    times+=($(((e - s) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p"
}

report() {
  printf '%-8s n=%-7s vantor_us=%-10s plain_us=%-10s x_plain=%s\n' "$1" "$2" "$3" "$4" \
    "$(awk -v a="$3" -v b="$4" 'BEGIN { printf "%.2f", a / b }')"
}

base="$work/base.fdb"
"$BIN" create-demo-db "$base" >/dev/null

for n in "${SIZES[@]}"; do
  db="$work/n$n.fdb"
  cp "$base" "$db"
  cp "${base%.fdb}.second.fdb" "${db%.fdb}.second.fdb" 2>/dev/null || true
  # N requests: identifiers from 50,000,000 on, numbered Б-1 …, in the start state.
  isql_run "$db" >/dev/null <<SQL
set term ^;
execute block as
  declare i integer = 0;
begin
  while (i < $n) do
  begin
    insert into LayerData (ID, LayerRef, StrField00, DateField00, IntField00, IntField01, FloatField00, NaturalKey,
      DocStateRef, RVersion)
      values (50000000 + :i, 1100, 'Б-' || :i, '2024-03-01', 10102, 1, 1000 + :i, 'Б-' || :i, 8890201, 1);
    i = i + 1;
  end
end^
set term ;^
update LayerData set DocStateRef = 8890201 where LayerRef = 1100 and DocStateRef is null;
commit;
SQL
  work_db="$work/w$n.fdb"
  fresh="cp '$db' '$work_db'; cp '${db%.fdb}.second.fdb' '${work_db%.fdb}.second.fdb' 2>/dev/null || true"
  for road in $ROADS; do
    case $road in
    jump)
      cat >"$work/plain.sql" <<SQL
set term ^;
execute block as
  declare id integer;
  declare rv integer;
begin
  for select ID, RVersion from LayerData where LayerRef = 1100 and DocStateRef = 8890201 into :id, :rv do
    update LayerData set DocStateRef = 8890202, RVersion = :rv + 1 where ID = :id and RVersion = :rv;
end^
set term ;^
commit;
SQL
      PREPARE=$fresh
      ours=$(median_us "$BIN" --db "$work_db" jump Бюджет.Заявки --scheme Демо.СогласованиеЗаявок \
        --action "Отправить на рассмотрение" --all)
      plain=$(median_us isql_run -i "$work/plain.sql" "$work_db")
      PREPARE=
      ;;
    edit)
      cat >"$work/plain.sql" <<SQL
set term ^;
execute block as
  declare id integer;
  declare rv integer;
begin
  for select ID, RVersion from LayerData where LayerRef = 1100 into :id, :rv do
    update LayerData set FloatField00 = 7, RVersion = :rv + 1 where ID = :id and RVersion = :rv;
end^
set term ;^
commit;
SQL
      PREPARE=$fresh
      ours=$(median_us "$BIN" --db "$work_db" edit Бюджет.Заявки --all --set Сумма=7)
      plain=$(median_us isql_run -i "$work/plain.sql" "$work_db")
      PREPARE=
      ;;
    export)
      echo 'select ID, StrField00, DateField00, IntField00, IntField01, FloatField00 from LayerData where LayerRef = 1100;' \
        >"$work/plain.sql"
      "$BIN" --db "$db" export Бюджет.Заявки --out "$work/out.xml" >/dev/null 2>&1 || true
      ours=$(median_us "$BIN" --db "$db" export Бюджет.Заявки --out "$work/out.xml")
      plain=$(median_us sh -c "$(printf '%q ' "${plain_env[@]}" "$ISQL" -q -ch UTF8 -user SYSDBA -i "$work/plain.sql" "$db") >'$work/out.txt'")
      ;;
    *)
      echo "unknown road $road" >&2
      exit 2
      ;;
    esac
    report "$road" "$n" "$ours" "$plain"
  done
done
