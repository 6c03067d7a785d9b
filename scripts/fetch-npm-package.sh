#!/usr/bin/env bash
# Unpacks an npm package's tarball at a pinned version into a folder, after
# checking it against its recorded integrity (npm's "sha512-..." form), so a
# changed or substituted tarball stops the build before anything is unpacked.
#   fetch-npm-package.sh PACKAGE VERSION INTEGRITY DESTINATION
# DESTINATION receives the tarball's "package" folder's contents.
set -euo pipefail

package=${1:?usage: fetch-npm-package.sh PACKAGE VERSION INTEGRITY DESTINATION}
version=${2:?usage: fetch-npm-package.sh PACKAGE VERSION INTEGRITY DESTINATION}
integrity=${3:?usage: fetch-npm-package.sh PACKAGE VERSION INTEGRITY DESTINATION}
destination=${4:?usage: fetch-npm-package.sh PACKAGE VERSION INTEGRITY DESTINATION}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tarball=$(cd "$work" && npm pack --silent "$package@$version")
actual="sha512-$(openssl dgst -sha512 -binary "$work/$tarball" | base64 -w0)"
if [[ "$actual" != "$integrity" ]]; then
  echo "fetch-npm-package: $package@$version does not match its recorded integrity" >&2
  exit 1
fi
mkdir -p "$work/unpacked" "$destination"
tar -xzf "$work/$tarball" -C "$work/unpacked"
cp -R "$work/unpacked/package/." "$destination/"
