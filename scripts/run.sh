#!/usr/bin/env bash
# Installs what is needed, builds, creates the demo database and runs the
# host program's main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
"$BUILD_DIR/bin/vantor" info
