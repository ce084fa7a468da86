#!/usr/bin/env bash
# Runs every benchmark of a build: bench/run.sh BUILD_DIR [extra arguments]
set -euo pipefail
build=${1:?usage: bench/run.sh BUILD_DIR}
shift || true
"$build/bench/backup_coder_bench" "$@"
"$build/bench/startup_bench"
"$build/bench/board_load_bench"
"$build/bench/due_reminders_bench"
"$build/bench/documents_bench"
