#!/usr/bin/env bash
# Host roads end to end on the demo database enlarged by raw inserts with N
# requests of "Бюджет.Заявки" (all in the workflow state "Черновик"), each
# road beside the plain way of the same work in isql on the same database
# with the same engine directories (whole processes both; the median wall
# time of RUNS runs; x_plain = ours / the plain way):
#   jump    `jump Бюджет.Заявки --all` (Черновик -> На рассмотрении) beside
#           a per-row update of the state with the record-version check
#           (ours also signs each document with the signer's test key);
#           the line "jump+sign" sets it beside that update followed by
#           sign_plain (built beside the program) signing and checking the
#           same documents' bytes with OpenSSL, as the jump does;
#   edit    `edit Бюджет.Заявки --all --set Сумма=…` beside a per-row update
#           of the value with the record-version check;
#   export  `export Бюджет.Заявки` beside export_plain (built beside the
#           program): one select of the same rows and columns through plain
#           SOCI, the same XML document written as text and converted to
#           windows-1251 with iconv (checked once, at the first size, to be
#           byte-identical to the host's); the line "export-isql" sets it
#           beside isql writing six of the columns as its table;
#   params  `params panel Демо.ПараметрыЗаявок` with "$Layer.Сумма" < 100000
#           `--open Бюджет.Заявки` (the rows' numbers printed) beside the
#           same filtered select of the columns the layer reads, the numbers
#           printed;
#   save    `run-script Платформа.Слои.СохранитьДанныеПоДаннымДругогоСлоя`
#           of N rows of "Демо.ЛимитыПроект" (all of them) into
#           "Демо.ЛимитыУтвержденные" (holding every second key) beside the
#           same merge in SQL.
# A road that writes works on a fresh copy of the enlarged database each run
# (the copy is not timed).
# Usage: tests/benchmarks/host_roads_benchmark.sh [build-dir] [RUNS] [N...]
#   (N defaults to 10000; VANTOR_BENCH_LARGE=1 adds 100000)
#   ROADS="jump edit export" picks the roads (all: jump edit export save params).
set -euo pipefail
BIN=$(realpath "${1:-build}")/bin/vantor
RUNS=${2:-3}
shift $(($# > 2 ? 2 : $#)) || true
SIZES=("$@")
if [ ${#SIZES[@]} -eq 0 ]; then
  SIZES=(10000)
  [ "${VANTOR_BENCH_LARGE:-0}" = 1 ] && SIZES+=(100000)
fi
ROADS=${ROADS:-"jump edit export save params"}
ISQL=$(command -v isql-fb || command -v isql)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VANTOR_FIREBIRD_DIR="$work/fb"
mkdir -p "$VANTOR_FIREBIRD_DIR"
plain_env=(env FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock"
  FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp")
ISQL_CMD=("${plain_env[@]}" "$ISQL" -q -ch UTF8 -user SYSDBA)
isql_run() { "${ISQL_CMD[@]}" "$@"; }

# Median of RUNS wall times of a command, in microseconds, and after it the
# median of its CPU times (user + system: steadier than the wall on a
# machine shared with other work); PREPARE (if set) runs untimed before
# each run.
PREPARE=
median_us() {
  local times=() cpus=() s e
  for _ in $(seq "$RUNS"); do
    [ -n "$PREPARE" ] && eval "$PREPARE"
    s=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" >/dev/null 2>"$work/err" ||
      { echo "failed: $* ($(tail -1 "$work/err"))" >&2; touch "$work/failed"; }
    e=$(date +%s%N)
    times+=($(((e - s) / 1000)))
    cpus+=($(awk 'END { printf "%d", ($1 + $2) * 1000000 }' "$work/cpu"))
  done
  echo "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p")" \
    "$(printf '%s\n' "${cpus[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p")"
}

report() {
  printf '%-8s n=%-7s vantor_us=%-10s plain_us=%-10s x_plain=%-6s x_plain_cpu=%s\n' "$1" "$2" "$3" "$4" \
    "$(awk -v a="$3" -v b="$4" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="$5" -v b="$6" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
}

# The demo's requests are signed on every jump: the signer's test keys.
fail() {
  echo "$*" >&2
  exit 1
}
# shellcheck source=../apps/sign_keys.sh
. "$(dirname "$0")/../apps/sign_keys.sh"

base="$work/base.fdb"
"$BIN" create-demo-db "$base" >/dev/null

for n in "${SIZES[@]}"; do
  db="$work/n$n.fdb"
  cp "$base" "$db"
  cp "${base%.fdb}.second.fdb" "${db%.fdb}.second.fdb" 2>/dev/null || true
  cp "${base%.fdb}.sign.fdb" "${db%.fdb}.sign.fdb" 2>/dev/null || true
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
    insert into LayerData (ID, LayerRef, IntField00, FloatField00, NaturalKey)
      values (60000000 + :i, 8677000, 20000000 + :i, 100 + :i, 20000000 + :i);
    if (mod(i, 2) = 0) then
      insert into LayerData (ID, LayerRef, IntField00, FloatField00, NaturalKey)
        values (61000000 + :i, 8677010, 20000000 + :i, 1, 20000000 + :i);
    i = i + 1;
  end
end^
set term ;^
update LayerData set DocStateRef = 8890201 where LayerRef = 1100 and DocStateRef is null;
commit;
SQL
  sign_keys "$db" "$work"
  work_db="$work/w$n.fdb"
  fresh="cp '$db' '$work_db'; for f in second sign; do cp '${db%.fdb}'.\$f.fdb '${work_db%.fdb}'.\$f.fdb 2>/dev/null || true; done"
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
      read -r ours ours_cpu <<<"$(median_us "$BIN" --db "$work_db" jump Бюджет.Заявки --scheme Демо.СогласованиеЗаявок \
        --action "Отправить на рассмотрение" --all)"
      # The documents as the jump signed them (its last run's signature
      # rows), as hexadecimal words, for the baseline that signs them too.
      SIGN_PLAIN=$(dirname "$BIN")/sign_plain
      [ -x "$SIGN_PLAIN" ] &&
        echo "set list on; select cast(DocumentData as varchar(32000) character set octets) as DOC from SignDocRecords;" |
        isql_run "${work_db%.fdb}.sign.fdb" >"$work/docs.hex"
      read -r plain plain_cpu <<<"$(median_us "${ISQL_CMD[@]}" -i "$work/plain.sql" "$work_db")"
      if [ -x "$SIGN_PLAIN" ]; then
        read -r signed signed_cpu <<<"$(median_us sh -c "$(printf '%q ' "${ISQL_CMD[@]}" -i "$work/plain.sql" "$work_db") &&
          $(printf '%q ' "$SIGN_PLAIN" "$work/eds-user.crt" "$work/eds-user.key" "$work/eds-ca.crt") <'$work/docs.hex'")"
        [ -e "$work/failed" ] && exit 1
        report jump+sign "$n" "$ours" "$signed" "$ours_cpu" "$signed_cpu"
      fi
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
      read -r ours ours_cpu <<<"$(median_us "$BIN" --db "$work_db" edit Бюджет.Заявки --all --set Сумма=7)"
      read -r plain plain_cpu <<<"$(median_us "${ISQL_CMD[@]}" -i "$work/plain.sql" "$work_db")"
      PREPARE=
      ;;
    export)
      echo 'select ID, StrField00, DateField00, IntField00, IntField01, FloatField00 from LayerData where LayerRef = 1100;' \
        >"$work/plain.sql"
      "$BIN" --db "$db" export Бюджет.Заявки --out "$work/out.xml" >/dev/null 2>&1 || true
      read -r ours ours_cpu <<<"$(median_us "$BIN" --db "$db" export Бюджет.Заявки --out "$work/out.xml")"
      EXPORT_PLAIN=$(dirname "$BIN")/export_plain
      if [ -x "$EXPORT_PLAIN" ]; then
        read -r plain plain_cpu <<<"$(median_us "${plain_env[@]}" "$EXPORT_PLAIN" "$db" "$work/plain.xml")"
        [ -e "$work/failed" ] && exit 1
        # Equal work: once, at the first size, the two documents must be
        # the same bytes (nothing in them differs by nature).
        if [ -z "${export_checked:-}" ]; then
          export_checked=1
          if cmp -s "$work/out.xml" "$work/plain.xml"; then
            echo "export  n=$n the host's XML and export_plain's are byte-identical ($(stat -c %s "$work/out.xml") bytes)"
          else
            echo "export  n=$n the host's XML and export_plain's differ: $(cmp "$work/out.xml" "$work/plain.xml" 2>&1 | head -1)"
          fi
        fi
        report export "$n" "$ours" "$plain" "$ours_cpu" "$plain_cpu"
      fi
      # The second baseline: isql writing the six columns as its table.
      read -r plain plain_cpu <<<"$(median_us sh -c "$(printf '%q ' "${ISQL_CMD[@]}" -i "$work/plain.sql" "$db") >'$work/out.txt'")"
      road=export-isql
      ;;
    params)
      # The layer's dataset holds every column its select reads (the request's
      # own and the system ones: version, state, authorship, locks, signature
      # status) and the host prints the numbers: the plain way reads the same
      # columns of the same rows into variables and prints the number.
      cols="ID TaskRef LayerVersion FacialAccCls OwnerUser ExecuterUser RVersion DocStateRef UpdateStatus
        UpdateGroupIndex CreateDate UpdateDate CreaterUser UpdaterUser CRYPTOSTATUS SenderID SenderRecordID
        SenderID_forCheck LayerRef AcceptDate RejectDate DateOpen DateClose RejectCause LockStatus LockInfo
        NaturalKey BudgetRef StrField00 DateField00 IntField00 IntField01 FloatField00"
      {
        echo 'set term ^;'
        echo 'execute block returns (Nomer varchar(20)) as'
        for c in $cols; do echo "  declare v_$c type of column LayerData.$c;"; done
        echo 'begin'
        echo "  for select $(echo $cols | sed 's/ /, /g')"
        echo '    from LayerData where LayerRef = 1100 and FloatField00 < 100000 and UpdateGroupIndex is null'
        echo "    into $(for c in $cols; do printf ':v_%s, ' "$c"; done | sed 's/, $//') do"
        echo '  begin'
        echo '    Nomer = v_StrField00;'
        echo '    suspend;'
        echo '  end'
        echo 'end^'
        echo 'set term ;^'
      } >"$work/plain.sql"
      read -r ours ours_cpu <<<"$(median_us "$BIN" --db "$db" params panel Демо.ПараметрыЗаявок \
        --set '$Layer.Сумма=100000' --op '$Layer.Сумма=<' --open Бюджет.Заявки)"
      read -r plain plain_cpu <<<"$(median_us sh -c "$(printf '%q ' "${ISQL_CMD[@]}" -i "$work/plain.sql" "$db") >'$work/out.txt'")"
      ;;
    save)
      cat >"$work/plain.sql" <<SQL
merge into LayerData d
  using (select IntField00 k, sum(FloatField00) s from LayerData where LayerRef = 8677000 group by IntField00) p
  on d.LayerRef = 8677010 and d.IntField00 = p.k
  when matched then update set FloatField00 = p.s, RVersion = coalesce(d.RVersion, 0) + 1
  when not matched then insert (ID, LayerRef, IntField00, FloatField00, NaturalKey)
    values (gen_id(G_Shared, 1), 8677010, p.k, p.s, p.k);
commit;
SQL
      PREPARE=$fresh
      read -r ours ours_cpu <<<"$(median_us "$BIN" --db "$work_db" run-script Платформа.Слои.СохранитьДанныеПоДаннымДругогоСлоя \
        --layer Демо.ЛимитыПроект Приемник=Демо.ЛимитыУтвержденные ИгнорироватьСтатус=1 СохранитьВБД=1)"
      read -r plain plain_cpu <<<"$(median_us "${ISQL_CMD[@]}" -i "$work/plain.sql" "$work_db")"
      PREPARE=
      ;;
    *)
      echo "unknown road $road" >&2
      exit 2
      ;;
    esac
    # A road that fails measures nothing: stop rather than print its time.
    [ -e "$work/failed" ] && exit 1
    report "$road" "$n" "$ours" "$plain" "$ours_cpu" "$plain_cpu"
  done
done
