#!/bin/sh
# What the release program's start costs until it asks the browser to open its
# page's bootstrap file: the processor time of each of N starts (default 20),
# each in a fresh home and not signed in, and their median. The
# browser is a stand-in that ends the program once asked, so each figure also
# holds a quit. Builds what it runs.
#   bench/app/measure-startup.sh [N]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-20}
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target tidewell >/dev/null
program="$root/build/release/apps/tidewell/tidewell"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
printf '#!/bin/sh\nkill -TERM "$PPID"\n' >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"

i=0
while [ "$i" -lt "$runs" ]; do
    home="$scratch/home-$i"
    mkdir -p "$home/home" "$home/config" "$home/data" "$home/cache"
    mkdir -m 700 "$home/runtime"
    HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" PATH="$scratch/bin:/usr/bin:/bin" \
        perf stat -x, -e task-clock -o "$scratch/stat-$i" "$program" >/dev/null 2>&1 || true
    rm -rf "$home"
    i=$((i + 1))
done

# perf writes the task clock in milliseconds.
cat "$scratch"/stat-* | awk -F, '/task-clock/ { print $1 }' | sort -n >"$scratch/cpu"
median() { awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }' "$1"; }
echo "starts: $runs"
echo "cpu ms, each: $(tr '\n' ' ' <"$scratch/cpu")"
echo "cpu ms, median: $(median "$scratch/cpu")"
