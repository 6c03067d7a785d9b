#!/usr/bin/env bash
# Unpacks an npm package's tarball at a pinned version into a folder, after
# checking it against its recorded integrity (npm's "sha512-..." form), so a
# changed or substituted tarball stops the build before anything is unpacked.
#   fetch-npm-package.sh PACKAGE VERSION INTEGRITY DESTINATION
# DESTINATION receives the tarball's "package" folder's contents.
#
# The tarball comes straight from the registry with curl (npm itself is not
# needed) and is kept in build/.cache/npm, which every preset shares, so it is
# downloaded once. `npm_config_registry` names another registry, as it does
# for npm.
set -euo pipefail

usage="usage: fetch-npm-package.sh PACKAGE VERSION INTEGRITY DESTINATION"
package=${1:?$usage}
version=${2:?$usage}
integrity=${3:?$usage}
destination=${4:?$usage}

registry=${npm_config_registry:-https://registry.npmjs.org}
registry=${registry%/}
cache="$(cd "$(dirname "$0")/.." && pwd)/build/.cache/npm"
tarball="$cache/$package-$version.tgz"
# A scoped package's tarball is named without its scope.
url="$registry/$package/-/${package##*/}-$version.tgz"

fail() {
  echo "fetch-npm-package: $package@$version: $*" >&2
  exit 1
}

matches() {
  [[ "sha512-$(openssl dgst -sha512 -binary "$1" | base64 -w0)" == "$integrity" ]]
}

if [[ ! -f "$tarball" ]] || ! matches "$tarball"; then
  command -v curl >/dev/null || fail "curl is missing: run scripts/setup.sh"
  mkdir -p "$(dirname "$tarball")"
  partial=$(mktemp "$tarball.XXXXXX")
  trap 'rm -f "$partial"' EXIT
  # Bounded so that an unreachable or stalled registry fails the build within
  # about half a minute instead of hanging it: a connection gets 8 s, a
  # transfer slower than 1 KB/s for 10 s is given up, and a failure that may
  # pass is tried twice more.
  if ! errors=$(curl --fail --silent --show-error --location --connect-timeout 8 \
                     --speed-limit 1024 --speed-time 10 --retry 2 --retry-delay 2 --retry-max-time 40 \
                     --output "$partial" "$url" 2>&1); then
    reason=$(tail -n 1 <<<"$errors" | sed -E 's/^curl: \(([0-9]+)\) (.*)$/\2 (curl error \1)/')
    fail "could not download $url: $reason. Check the network (or npm_config_registry) and build again."
  fi
  matches "$partial" || fail "the download from $url does not match its recorded integrity"
  chmod 0644 "$partial"
  mv "$partial" "$tarball"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$tarball" -C "$work"
mkdir -p "$destination"
cp -R "$work/package/." "$destination/"
