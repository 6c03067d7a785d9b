#!/usr/bin/env bash
# A newcomer's demo: the local deployment (a demo account and the sign-in and
# blocked pages, on loopback) and Tidewell pointed at it, with Tidewell's
# preferences and data under build/demo.
#
# Ctrl+C reaches Tidewell alone, through its quit guard: while it blocks it
# refuses, and the deployment keeps serving it. So do SIGTERM and SIGHUP. The
# deployment ends once Tidewell has quit; the script then ends with Tidewell's
# exit status. One demo runs at a time.
set -euo pipefail

# Runs Tidewell and says what a refused quit or Ctrl+Z means. With a terminal
# this runs in a process group of its own, the terminal's foreground one, so
# Ctrl+C reaches this and Tidewell alone. A signal asking to quit reaches
# Tidewell through its group as it reaches this, so it is not passed on (a
# second request could come while Tidewell is ending). Ctrl+Z reaches this
# script too: it stops only once Tidewell has, which it does while it blocks
# nothing.
if [[ "${1:-}" == --tidewell ]]; then
    trap 'interrupted=true' INT TERM HUP
    trap 'suspended=true' TSTP
    "$2" &
    tidewell=$!
    # Read by the shell itself: a child process would stop at a Ctrl+Z.
    tidewellStopped() {
        local stat
        read -r stat 2>/dev/null <"/proc/$tidewell/stat" || return 1
        stat=${stat##*) }
        [[ ${stat%% *} == T ]]
    }
    # Up to 3 s for Tidewell to quit or stop; allowed, either takes well under
    # a second. The sleep inherits Ctrl+Z ignored, so that it cannot stop and
    # hold this script up; a Ctrl+Z meanwhile still reaches Tidewell.
    settle() {
        trap '' TSTP
        local tenths=0
        while ((tenths++ < 30)) && kill -0 "$tidewell" 2>/dev/null && ! tidewellStopped; do
            # A second Ctrl+C ends the sleep, not this script.
            sleep 0.1 || true
        done
        trap 'suspended=true' TSTP
    }
    while :; do
        interrupted=false
        suspended=false
        status=0
        wait "$tidewell" || status=$?
        # Without a Ctrl+C or Ctrl+Z, the wait ended with Tidewell.
        [[ $interrupted == true || $suspended == true ]] || break
        settle
        if tidewellStopped; then
            # So the demo's job shows as stopped; the shell's fg continues both.
            kill -STOP $$
        elif [[ $interrupted == true ]] && kill -0 "$tidewell" 2>/dev/null; then
            cat >&2 <<'NOTE'

Tidewell did not quit: it does not quit while it blocks. The demo, and the
local deployment with it, keeps running. To end the demo, end the focus
session (or wait for the routine or break to end), then press Ctrl+C (or send
the signal) again or choose Quit in Tidewell's menu.
NOTE
        elif kill -0 "$tidewell" 2>/dev/null; then
            cat >&2 <<'NOTE'

Tidewell did not stop: it does not stop while it blocks, and the demo keeps
running. Ctrl+Z stops it once the focus session, routine or break has ended.
NOTE
        fi
    done
    exit "$status"
fi

root=$(cd "$(dirname "$0")/.." && pwd)
programs="$root/build/release/apps"
demo="$root/build/demo"
mkdir -p "$demo/config" "$demo/data" && chmod 700 "$demo"

# One demo at a time: a second would start a deployment of its own, and write
# over the endpoints of the one that runs. The lock goes when this script
# does; the programs it starts are not given it, so that nothing they start in
# turn (a browser) holds it on.
exec {lock}>>"$demo/run.lock"
if ! flock -n "$lock"; then
    echo "The demo already runs (scripts/run-local.sh, process $(<"$demo/run.lock")); its local deployment serves at:" >&2
    cat "$demo/endpoints.env" >&2
    echo "Quit that Tidewell to end it first." >&2
    exit 1
fi
echo "$$" >"$demo/run.lock"

# In the user's own folders, once: the browser's way back to Tidewell after
# signing in, and the host through which the extension reaches Tidewell.
"$programs/tidewell/tidewell" --register-url-handler {lock}>&-
if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default tidewell.desktop x-scheme-handler/tidewell {lock}>&- || true
fi
"$programs/browser-host/tidewell-browser-host" --install {lock}>&- || true

# Job control: each job below gets a process group of its own, and the one in
# the foreground gets the terminal, so a Ctrl+C reaches neither make, nor this
# script, nor the deployment.
set -m

endpoints="$demo/endpoints.env"
: >"$endpoints"
"$programs/local-deployment/tidewell-local-deployment" --data "$demo/account.json" --port 0 --pages-port 0 \
    --issuer https://demo.tidewell.invalid >"$endpoints" {lock}>&- &
deployment=$!
# Ends this demo's deployment. One started by hand on the demo's account (as
# the README says) holds the account's lock beside it and serves on: it is
# named, since the next demo cannot start its own while it does. A deployment
# that did not start has named it already.
served=false
endDeployment() {
    kill "$deployment" 2>/dev/null || true
    wait "$deployment" 2>/dev/null || true
    [[ $served == true ]] || return 0
    local lockFile="$demo/account.json.lock" held holder
    [[ -f $lockFile ]] && exec {held}<"$lockFile" || return 0
    if ! flock -n "$held"; then
        holder=$(<"$lockFile")
        echo "A local deployment started by hand (process ${holder:-unknown}) still serves the demo's account," \
            "build/demo/account.json. End it with Ctrl+C where it runs, or: kill ${holder:-<its process>}" >&2
    fi
    exec {held}<&-
}
trap endDeployment EXIT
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
served=true
cat "$endpoints"
echo "Ctrl+C quits Tidewell, unless it is blocking; the local deployment ends once Tidewell has quit."

set -a
. "$endpoints"
set +a
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data"
# From here a SIGTERM or SIGHUP does not end this script, and the deployment
# with it, while Tidewell runs: it is Tidewell's to answer.
trap ':' TERM HUP
# Without a terminal (setsid, a service manager) Tidewell stays in this
# script's process group, so that a signal to the group reaches its quit
# guard: this script could pass nothing on while it waits for a foreground job.
if ! { : </dev/tty; } 2>/dev/null; then
    set +m
fi
status=0
"$0" --tidewell "$programs/tidewell/tidewell" {lock}>&- || status=$?
# Tidewell stopped at a Ctrl+Z: so does the job this script runs in (make with
# it), as the shell expects of a stopped program; its fg continues Tidewell.
while [[ -n "$(jobs -sp)" ]]; do
    kill -TSTP 0
    status=0
    fg >/dev/null || status=$?
done
exit "$status"
