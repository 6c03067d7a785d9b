#!/usr/bin/env bash
# Builds the design gallery and renders it to PNG, light and dark, into build/gallery/.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tidewell_design_gallery -j "${JOBS:-3}"

folder=build/gallery
./build/release/apps/design-gallery/tidewell_design_gallery "$folder"
for appearance in light dark; do
  ./scripts/render-page.sh "$folder/gallery-$appearance.html" "$folder/gallery-$appearance.png" 1200 7100
done
