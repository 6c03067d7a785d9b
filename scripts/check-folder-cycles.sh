#!/usr/bin/env bash
# Fails when two folders under src/ include each other's headers, naming a
# file on each side. A folder and one inside it (a `detail/` folder) may.
set -euo pipefail
cd "$(dirname "$0")/../src"
git ls-files -z '*.h' '*.cpp' | xargs -0 grep -H '^#include "' | awk '
    function folder(path) { return sub(/\/[^\/]*$/, "", path) ? path : "" }
    function nested(a, b) { return index(a "/", b "/") == 1 || index(b "/", a "/") == 1 }
    {
        file = substr($0, 1, index($0, ":") - 1)
        header = $0; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
        from = folder(file); to = folder(header)
        if (to == "" || from == to || nested(from, to)) next
        if (!((from, to) in example)) example[from, to] = file " includes " header
    }
    END {
        for (pair in example) {
            split(pair, ends, SUBSEP)
            if (ends[1] < ends[2] && ((ends[2], ends[1]) in example)) {
                print ends[1] " and " ends[2] " include each other: " example[pair] "; " example[ends[2], ends[1]]
                found = 1
            }
        }
        exit found
    }' | sort
