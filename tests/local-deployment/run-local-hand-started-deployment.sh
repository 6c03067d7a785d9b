#!/usr/bin/env bash
# scripts/run-local.sh against stand-ins for Tidewell and the browser host,
# with the real local deployment: while the demo runs, its deployment is
# stopped and another started by hand on the demo's account, as the README
# says. When the demo ends, it names the one still serving.
#   run-local-hand-started-deployment.sh <run-local.sh> <tidewell-local-deployment>
set -euo pipefail
script=$1 deploymentProgram=$2

scratch=$(mktemp -d)
handStarted=
cleanUp() {
    [[ -n $handStarted ]] && kill "$handStarted" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanUp EXIT
mkdir -p "$scratch/repo/scripts" "$scratch/repo/build/release/apps/"{tidewell,browser-host,local-deployment} \
    "$scratch/home"
cp "$script" "$scratch/repo/scripts/run-local.sh"
ln -s "$deploymentProgram" "$scratch/repo/build/release/apps/local-deployment/tidewell-local-deployment"
printf '#!/bin/sh\nexit 0\n' >"$scratch/repo/build/release/apps/browser-host/tidewell-browser-host"
# Tidewell's stand-in does what the user does while Tidewell runs: it stops
# the demo's deployment, starts one by hand on the demo's account, then quits.
cat >"$scratch/repo/build/release/apps/tidewell/tidewell" <<'STANDIN'
#!/usr/bin/env bash
set -euo pipefail
[[ "${1:-}" == --register-url-handler ]] && exit 0
demo=$(cd "$(dirname "$0")/../../../demo" && pwd)
kill "$(<"$demo/account.json.lock")"
exec {lock}<"$demo/account.json.lock"
flock -w 10 "$lock"
exec {lock}<&-
setsid "$(dirname "$0")/../local-deployment/tidewell-local-deployment" --data "$demo/account.json" --port 0 \
    --pages-port 0 --issuer https://demo.tidewell.invalid >"$demo/hand-started.env" </dev/null &
echo $! >"$demo/hand-started.pid"
for _ in $(seq 100); do
    [[ "$(grep -c '^TIDEWELL_MACOS_' "$demo/hand-started.env")" -ge 3 ]] && exit 0
    sleep 0.1
done
echo "The hand-started deployment did not start" >&2
exit 1
STANDIN
chmod +x "$scratch/repo/build/release/apps/"*/*

status=0
HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" XDG_CONFIG_HOME="$scratch/home/config" \
    "$scratch/repo/scripts/run-local.sh" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
handStarted=$(<"$scratch/repo/build/demo/hand-started.pid")
expected="A local deployment started by hand (process $handStarted) still serves the demo's account, build/demo/account.json. End it with Ctrl+C where it runs, or: kill $handStarted"
if [[ $status != 0 ]] || ! grep -qxF "$expected" "$scratch/err"; then
    echo "exit status $status; standard error:" >&2
    cat "$scratch/err" >&2
    exit 1
fi
# The next demo's deployment refuses to serve the same account, and names it.
status=0
"$deploymentProgram" --data "$scratch/repo/build/demo/account.json" --port 0 --pages-port 0 \
    --issuer https://demo.tidewell.invalid >/dev/null 2>"$scratch/err" || status=$?
expected="The local deployment could not run: another local deployment (process $handStarted) already serves $scratch/repo/build/demo/account.json; end it first (kill $handStarted)"
if [[ $status != 1 ]] || ! grep -qxF "$expected" "$scratch/err"; then
    echo "second deployment: exit status $status; standard error:" >&2
    cat "$scratch/err" >&2
    exit 1
fi
