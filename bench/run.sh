#!/usr/bin/env bash
# Runs every benchmark of a build: bench/run.sh BUILD_DIR [extra arguments]
# (the extra arguments go to backup_coder_bench: --memory, --runs N, --big, MiB, folder)
# The house benchmarks run on each demo house of KV_BENCH_BEDS (default "2000 20000"); each
# house is made once and kept under BUILD_DIR/bench-cache, so later runs start at once.
set -euo pipefail
build=${1:?usage: bench/run.sh BUILD_DIR}
shift || true
"$build/bench/backup_coder_bench" "$@"
for beds in ${KV_BENCH_BEDS:-2000 20000}; do
  echo "=== the ${beds}-bed demo house; load:$(uptime | sed 's/.*load average://')"
  "$build/bench/startup_bench" 10 "$beds"
  "$build/bench/board_load_bench" 7 "$beds"
  "$build/bench/admission_bench" 7 "$beds"
  "$build/bench/accounts_bench" 9 "$beds"
  "$build/bench/collection_bench" 5 "$beds"
  "$build/bench/reports_bench" 5 "$beds"
  "$build/bench/documents_bench" 9 "$beds"
  "$build/bench/backup_bench" 3 "$beds"
done
# These make data of their own size.
"$build/bench/due_reminders_bench"
"$build/bench/outbox_bench"
"$build/bench/register_import_bench"
