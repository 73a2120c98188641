#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the host checks need.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git patch lld
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev
    libxrandr-dev libxcursor-dev libxrender-dev libpng-dev libjpeg-dev zlib1g-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    clang clang-format libclang-rt-14-dev
    lilv-utils lv2-dev liblilv-dev sordi jalv jackd2 jack-tools ardour mda-lv2
    xvfb xauth matchbox-window-manager x11-apps x11-utils imagemagick
    mawk gawk locales
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
