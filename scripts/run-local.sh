#!/usr/bin/env bash
# A newcomer's demo: the local deployment (a demo account and the sign-in and
# blocked pages, on loopback) and Tidewell pointed at it, with Tidewell's
# preferences and data under build/demo.
#
# Ctrl+C reaches Tidewell alone, through its quit guard: while it blocks it
# refuses, and the deployment keeps serving it. The deployment ends once
# Tidewell has quit; the script then ends with Tidewell's exit status.
set -euo pipefail

# Runs Tidewell in a process group of its own, the terminal's foreground one,
# and says what a refused Ctrl+C means.
if [[ "${1:-}" == --tidewell ]]; then
    trap 'interrupted=true' INT
    trap 'kill -TERM "$tidewell" 2>/dev/null || true' TERM HUP
    "$2" &
    tidewell=$!
    while :; do
        interrupted=false
        status=0
        wait "$tidewell" || status=$?
        # Without a Ctrl+C, the wait ended with Tidewell.
        [[ $interrupted == true ]] || break
        # Allowed, the quit takes well under a second.
        for _ in $(seq 30); do
            kill -0 "$tidewell" 2>/dev/null || break
            # A second Ctrl+C ends the sleep, not this script.
            sleep 0.1 || true
        done
        if kill -0 "$tidewell" 2>/dev/null; then
            cat >&2 <<'NOTE'

Tidewell did not quit: it does not quit while it blocks. The demo, and the
local deployment with it, keeps running. To end the demo, end the focus
session (or wait for the routine or break to end), then press Ctrl+C again or
choose Quit in Tidewell's menu.
NOTE
        fi
    done
    exit "$status"
fi

root=$(cd "$(dirname "$0")/.." && pwd)
programs="$root/build/release/apps"
demo="$root/build/demo"
mkdir -p "$demo/config" "$demo/data" && chmod 700 "$demo"

# In the user's own folders, once: the browser's way back to Tidewell after
# signing in, and the host through which the extension reaches Tidewell.
"$programs/tidewell/tidewell" --register-url-handler
if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default tidewell.desktop x-scheme-handler/tidewell || true
fi
"$programs/browser-host/tidewell-browser-host" --install || true

# Job control: each job below gets a process group of its own, and the one in
# the foreground gets the terminal, so a Ctrl+C reaches neither make, nor this
# script, nor the deployment.
set -m

endpoints="$demo/endpoints.env"
: >"$endpoints"
"$programs/local-deployment/tidewell-local-deployment" --data "$demo/account.json" --port 0 --pages-port 0 \
    --issuer https://demo.tidewell.invalid >"$endpoints" &
deployment=$!
trap 'kill "$deployment" 2>/dev/null || true; wait "$deployment" 2>/dev/null || true' EXIT
# Not ignored (a child could not undo that): Tidewell hears Ctrl+C itself.
trap ':' INT

# The deployment prints its three endpoints once it listens.
while [[ "$(grep -c '^TIDEWELL_MACOS_' "$endpoints")" -lt 3 ]]; do
    if ! kill -0 "$deployment" 2>/dev/null; then
        echo "The local deployment did not start." >&2
        exit 1
    fi
    sleep 0.1
done
cat "$endpoints"
echo "Ctrl+C quits Tidewell, unless it is blocking; the local deployment ends once Tidewell has quit."

set -a
. "$endpoints"
set +a
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data"
"$0" --tidewell "$programs/tidewell/tidewell"
