#!/usr/bin/env bash
# Runs a command against a Secret Service of its own: a private session bus
# (dbus-run-session) and a GNOME Keyring whose login collection is created and
# unlocked in a scratch folder, so the user's keyring is never touched. Works
# without any session bus, as root in CI included.
#   with-secret-service.sh <command> [arguments...]
set -euo pipefail

if [[ "${TIDEWELL_SECRET_SERVICE_SESSION:-}" != 1 ]]; then
  for tool in dbus-run-session gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
  done
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 700 "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/runtime"
  # The daemon ends with the bus when the command returns.
  env -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL \
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" TIDEWELL_SECRET_SERVICE_SESSION=1 \
    dbus-run-session -- "$0" "$@"
  exit
fi

# Reads the new login collection's password from standard input and returns
# once the daemon owns the Secret Service's name on the bus.
printf 'tidewell-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
