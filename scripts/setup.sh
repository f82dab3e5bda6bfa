#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with; does nothing when all are present.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev qcoro-qt6-dev libqt6svg6 libqt6opengl6-dev libxkbcommon-dev libgl-dev
    libssl-dev libfftw3-dev nlohmann-json3-dev libplist-dev libicu-dev
    libsecret-1-dev gnome-keyring dbus dbus-x11
    libfuse3-dev fuse3 libcdio-dev libcdio-paranoia-dev libudev-dev libarchive-dev zip
    ffmpeg unzip tar
    libgtest-dev libgmock-dev libbenchmark-dev wavpack valgrind locales clang-format
    fonts-dejavu-core desktop-file-utils
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
