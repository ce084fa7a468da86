#!/usr/bin/env bash
# Runs atspi_login.py on a fresh installation inside its own display, session bus and runtime
# folder, so an accessibility bus of the desktop (if any) is never touched.
# Usage: atspi_login.sh PROGRAM. Exit 77 (skipped) only when a needed tool is missing.
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run"
export XDG_RUNTIME_DIR=$tmp/run XDG_CONFIG_HOME=$tmp/config
unset KV_SECRETS_FILE DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
QT_QPA_PLATFORM=offscreen "$program" --init "$tmp/pg" >"$tmp/init.log" 2>&1 || {
  echo "FAIL: --init failed"; cat "$tmp/init.log"; exit 1; }
xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- /usr/bin/python3 "$here/atspi_login.py" "$program" "$tmp/pg" </dev/null
