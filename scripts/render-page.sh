#!/usr/bin/env bash
# Renders a page to PNG with headless Chromium (Debian's `chromium`; not needed by `make test`):
#   scripts/render-page.sh PAGE.html OUT.png [WIDTH [HEIGHT]]
set -euo pipefail

page=${1:?usage: render-page.sh PAGE.html OUT.png [WIDTH [HEIGHT]]}
output=${2:?usage: render-page.sh PAGE.html OUT.png [WIDTH [HEIGHT]]}
width=${3:-1200}
height=${4:-2600}

if ! command -v chromium >/dev/null; then
  echo "render-page: needs Debian's chromium (apt-get install chromium)" >&2
  exit 1
fi

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT

chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$profile" --hide-scrollbars --force-device-scale-factor=1 \
  --window-size="$width,$height" --screenshot="$(realpath -m "$output")" \
  "file://$(realpath "$page")" 2>/dev/null
echo "$output"
