#!/usr/bin/env bash
# Installs what is needed, builds, creates the demo database and runs the
# host program's main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# Only what the main job runs: the two libraries and the host program.
./scripts/build.sh vantor_host
BUILD_DIR=${BUILD_DIR:-build}
DEMO_DB="$(pwd)/$BUILD_DIR/demo.fdb"
# The demo database is made anew on every run.
rm -f "$DEMO_DB"
"$BUILD_DIR/bin/vantor" create-demo-db "$DEMO_DB"
"$BUILD_DIR/bin/vantor" --db "$DEMO_DB" info
"$BUILD_DIR/bin/vantor" --db "$DEMO_DB" open НСИ.ВидыРасходов
# An edit saved through the layer and read back.
"$BUILD_DIR/bin/vantor" --db "$DEMO_DB" edit НСИ.ВидыРасходов --where Код=3 --set "Наименование=Услуги связи и интернет"
"$BUILD_DIR/bin/vantor" --db "$DEMO_DB" open НСИ.ВидыРасходов --where Код=3
# The demo script controller (JavaScript of the demo configuration).
"$BUILD_DIR/bin/vantor" --db "$DEMO_DB" --config db/demo-config.xml run-script Демо.Удвоить Число=21
# LayersMan through a call script: a layer by alias, a value changed, saved
# and read back.
"$BUILD_DIR/bin/vantor" --db "$DEMO_DB" call-script Vozadi.LayersMan scripts/layersman_demo.txt
# A layer buffer: the rows copied with their keys, a key changed in the
# buffer, merged back into its record, saved and read back.
"$BUILD_DIR/bin/vantor" --db "$DEMO_DB" call-script Vozadi.LayersMan scripts/buffer_demo.txt
# Enumeration names in a copy of a layer's rows (a registered controller).
"$BUILD_DIR/bin/vantor" --db "$DEMO_DB" call-script Vozadi.LayersMan scripts/enum_names_demo.txt
