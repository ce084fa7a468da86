#!/usr/bin/env bash
# Runs every benchmark of a build: bench/run.sh BUILD_DIR [extra arguments]
# (the extra arguments go to backup_coder_bench: --memory, --runs N, --big, MiB, folder)
set -euo pipefail
build=${1:?usage: bench/run.sh BUILD_DIR}
shift || true
"$build/bench/backup_coder_bench" "$@"
"$build/bench/startup_bench"
"$build/bench/board_load_bench"
"$build/bench/due_reminders_bench"
"$build/bench/admission_bench"
"$build/bench/accounts_bench"
"$build/bench/collection_bench"
"$build/bench/reports_bench"
"$build/bench/documents_bench"
"$build/bench/outbox_bench"
"$build/bench/register_import_bench"
