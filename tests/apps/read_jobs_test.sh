#!/bin/sh
# Jobs that only read (calculations in memory too) write nothing of their
# own to the database file: its size stays, no data, index or blob page
# changes (not even by the engine's garbage collection), and the whole job
# runs in one transaction. The engine
# itself still counts the attachment and the transaction on the header page
# and marks the transaction on a transaction inventory page, and the layers
# manager's start draws identifiers for the records that description
# extensions add in memory from a generator; those kinds of page are the
# only ones that may change.
# Usage: read_jobs_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
mkdir -p "$dir"
db="$dir/read-jobs-$$.fdb"
before="$dir/read-jobs-$$.before"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$before" "$dir/read-jobs-$$.png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# An unsigned little-endian number of $3 bytes at offset $2 of file $1.
number() { od -An -tu"$3" -j "$2" -N "$3" "$1" | tr -d ' '; }
page_size=$(number "$db" 16 2)
[ "$page_size" -gt 0 ] || fail "no page size in the header"

# Each job, then what its output must hold.
while IFS='|' read -r job want; do
  cp "$db" "$before"
  # shellcheck disable=SC2086
  out=$(eval "\"\$vantor\" --db \"\$db\" $job" 2>&1) || fail "$job exited $?: $out"
  echo "$out" | grep -Eq "$want" || fail "$job: missing $want"
  [ "$(stat -c %s "$db")" = "$(stat -c %s "$before")" ] || fail "$job: the file's size changed"
  for page in $(cmp -l "$before" "$db" | awk -v size="$page_size" '{ print int(($1 - 1) / size) }' | sort -un); do
    kind=$(number "$db" $((page * page_size)) 1)
    # 1: the header page, 3: a transaction inventory page, 9: generators.
    case $kind in 1 | 3 | 9) ;; *) fail "$job wrote page $page (of kind $kind)" ;; esac
  done
  # The header's next transaction number: one transaction for the job.
  started=$(($(number "$db" 36 4) - $(number "$before" 36 4)))
  [ "$started" -le 1 ] || fail "$job ran $started transactions"
  echo "$job: ok ($started transaction)"
done <<'JOBS'
info|^layers manager: started
layers|^aliases: [0-9]+$
open НСИ.ВидыРасходов|^rows: 5$
open Бюджет.Заявки.Строки|^11001 .* Оплата труда
open Бюджет.Заявки.Строки --raw|^rows: 4$
open Бюджет.Заявки --where Номер=З-001|^detail:
open Демо.ПланРасходов --assembly 1001|^rows: 2$
open НСИ.Организации --record-links|^record links:$
fields Бюджет.Заявки|^rows:
enums|^rows:
entities НСИ.ВидыРасходов|^rows:
entities Бюджет.Заявки|^З-001 +15\.01\.2024
calc Демо.Решатель.РасходыПоВидам --links 3|^links: 8$
formulas Демо.Решатель.РасходыПоВидам|^  level 1 
pool|^rows: 4$
links НСИ.ВидыРасходов|^rows:
versions Демо.ПланРасходов|^opens in version: 2$
show НСИ.ВидыРасходов --png "$dir/read-jobs-$$.png"|^png:
JOBS
echo "PASS"
