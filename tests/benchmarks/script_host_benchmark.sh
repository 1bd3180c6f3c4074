#!/bin/sh
# A macro calling the demo's described script controller "Демо.Удвоить"
# (read from the controller descriptions of the demo database) N times
# with its own "Параметры", run through the host (`run-script`), beside a
# plain JavaScript function doing the same work in the same run (the
# macro times both after one call that opens the descriptions and compiles
# the callee, timed apart; the N calls run 5 times over and the plain loop
# 25 times, each divided).
# Also the same calls with an object among the caller's entries, which
# keeps every call on the host's road. Prints, per run, the times in ms
# and x_plain, then the median x_plain of the runs.
# Usage: script_host_benchmark.sh [BUILD_DIR] [RUNS] [N]
set -eu
build=${1:-build}
runs=${2:-5}
n=${3:-4000}
vantor="$build/bin/vantor"
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/script-host-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
db="$work/demo.fdb"
config="$work/config.xml"
"$vantor" create-demo-db "$db" >/dev/null
# The demo configuration with the benchmark's macros beside "Демо\Удвоить".
awk '
  { print }
  /<node name="Демо">/ && !done {
    print "          <entry name=\"БенчВызовы\" kind=\"7\">function удвоить(o) {"
    print "  if (typeof o.Число !== \"number\") throw new Error(\"Число не задано\");"
    print "  o.Результат = o.Число * 2;"
    print "  o.Сообщение = \"Удвоено: \" + o.Число + \" → \" + o.Результат;"
    print "}"
    print "if (String(С_объектом) === \"1\") Карта = СоздатьХэшКартуОбъектовПоСтрКлючам();"
    print "var t00 = Date.now();"
    print "ВызватьКонтроллер(\"Демо.Удвоить\", Параметры);"
    print "var t0 = Date.now();"
    print "for (var r = 0; r &lt; 5; ++r) for (var i = 0; i &lt; Круги; ++i) ВызватьКонтроллер(\"Демо.Удвоить\", Параметры);"
    print "var t1 = Date.now();"
    print "var o = {Число: Число, Круги: Круги};"
    print "for (var r = 0; r &lt; 25; ++r) for (var i = 0; i &lt; o.Круги; ++i) удвоить(o);"
    print "var t2 = Date.now();"
    print "if (o.Результат !== Результат || o.Сообщение !== Сообщение) throw new Error(\"не то: \" + Сообщение);"
    print "МсПервый = t0 - t00;"
    print "Мс = (t1 - t0) / 5;"
    print "МсПлоско = (t2 - t1) / 25;"
    print "Карта = null;"
    print "</entry>"
    done = 1
  }' "$src/db/demo-config.xml" > "$config"
one() {
  "$vantor" --db "$db" --config "$config" run-script '%root%\Объекты\Контроллеры\Демо\БенчВызовы' \
    Число=21 Круги="$n" С_объектом="$1" |
    awk -v what="$2" -F' = |=' '
      $1 == "МсПлоско" { p = $2 } $1 == "Мс" { m = $2 } $1 == "МсПервый" { f = $2 }
      END { if (p == 0) p = 0.001;
            printf "%s: %s ms (first call %s ms), plain %.3f ms, x_plain %.2f\n", what, m, f, p, m / p }'
}
for road in served host; do
  flag=0
  [ "$road" = host ] && flag=1
  i=0
  while [ "$i" -lt "$runs" ]; do
    one "$flag" "$road N=$n"
    i=$((i + 1))
  done | tee "$work/$road.txt"
  printf '%s median x_plain %s\n' "$road" "$(sed 's/.*x_plain //' "$work/$road.txt" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
done
