#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build lld pkg-config git clang-format
  clang libclang-rt-14-dev
  libboost1.81-dev libboost-url1.81-dev
  libssl-dev ca-certificates
  nlohmann-json3-dev
  libhowardhinnant-date-dev tzdata
  libicu-dev
  libspdlog-dev libfmt-dev
  libsecret-1-dev dbus gnome-keyring
  libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-lato openssl curl
  chromium
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These Debian packages are missing, and installing them needs root: sudo is not installed." >&2
    echo "Install them as root (apt-get install ${missing[*]}), or install sudo, then run make again." >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
apt_failed() {
  echo "apt could not $1 (see its messages above). Check the network and the apt sources," >&2
  echo "or install these packages by hand: ${missing[*]}" >&2
  exit 1
}
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq || apt_failed "read the package lists"
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || apt_failed "install the packages"
