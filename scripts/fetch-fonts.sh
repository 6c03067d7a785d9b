#!/usr/bin/env bash
# Puts the app's seven font faces, named after their faces, into the folder
# given as the first argument, with their licences beside them.
#   Lato:                     Debian's fonts-lato (installed by scripts/setup.sh)
#   Merriweather, Roboto Mono: npm packages at pinned versions, checked against
#                             their recorded integrity before anything is unpacked
# All three families are under the SIL Open Font License 1.1.
set -euo pipefail

destination=${1:?usage: fetch-fonts.sh DESTINATION}
mkdir -p "$destination"

lato=/usr/share/fonts/truetype/lato
for face in Lato-Regular Lato-Bold; do
  install -m 0644 "$lato/$face.ttf" "$destination/$face.ttf"
done
install -m 0644 /usr/share/doc/fonts-lato/copyright "$destination/Lato-LICENSE.txt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fetch PACKAGE VERSION INTEGRITY: the checked package, unpacked into $work/NAME.
fetch() {
  "$(dirname "$0")/fetch-npm-package.sh" "$1" "$2" "$3" "$work/${1##*/}"
}

fetch @expo-google-fonts/merriweather 0.4.2 \
  'sha512-jUlmDzo5hQ36fPDXZvdt2VIZGCFkdg2Gfx+oWnbzvfygdCvx3AIe8O74IdsN1IZ65mxSSgsajM1c2XV2L/eYkw=='
fetch @expo-google-fonts/roboto-mono 0.4.2 \
  'sha512-TkWqMKicHKbWclt3dZuzHgBXE4OZgenz+Bp8XT26/wKcWvUXnzGvS7C140QYCsq+CKZsa+0JTZppq2Wfyx0SCQ=='

merriweather=$work/merriweather
install -m 0644 "$merriweather/400Regular/Merriweather_400Regular.ttf" "$destination/Merriweather-Regular.ttf"
install -m 0644 "$merriweather/700Bold/Merriweather_700Bold.ttf" "$destination/Merriweather-Bold.ttf"
install -m 0644 "$merriweather/LICENSE_FONT" "$destination/Merriweather-LICENSE.txt"

mono=$work/roboto-mono
install -m 0644 "$mono/400Regular/RobotoMono_400Regular.ttf" "$destination/RobotoMono-Regular.ttf"
install -m 0644 "$mono/600SemiBold/RobotoMono_600SemiBold.ttf" "$destination/RobotoMono-SemiBold.ttf"
install -m 0644 "$mono/700Bold/RobotoMono_700Bold.ttf" "$destination/RobotoMono-Bold.ttf"
install -m 0644 "$mono/LICENSE_FONT" "$destination/RobotoMono-LICENSE.txt"
