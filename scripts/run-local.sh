#!/bin/sh
# A newcomer's demo: the local deployment (a demo account and the sign-in and
# blocked pages, on loopback) and Tidewell pointed at it, with Tidewell's
# preferences and data under build/demo. Quitting Tidewell ends the deployment.
set -eu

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

endpoints="$demo/endpoints.env"
: >"$endpoints"
"$programs/local-deployment/tidewell-local-deployment" --data "$demo/account.json" --port 0 --pages-port 0 \
    --issuer https://demo.tidewell.invalid >"$endpoints" &
deployment=$!
trap 'kill "$deployment" 2>/dev/null || true; wait "$deployment" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

# The deployment prints its three endpoints once it listens.
while [ "$(grep -c '^TIDEWELL_MACOS_' "$endpoints")" -lt 3 ]; do
    if ! kill -0 "$deployment" 2>/dev/null; then
        echo "The local deployment did not start." >&2
        exit 1
    fi
    sleep 0.1
done
cat "$endpoints"

set -a
. "$endpoints"
set +a
XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" "$programs/tidewell/tidewell"
