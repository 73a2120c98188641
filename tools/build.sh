#!/usr/bin/env bash
# Builds the plug-ins in Release, installs them for this user and renders a demo
# through the installed VST3 with the headless host.
# Environment: TAVU_JOBS (default: all cores) limits the build's parallel jobs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

tools/install-deps.sh

export CCACHE_BASEDIR="$root"
# Debug info would otherwise tie cached objects to this checkout's folder.
export CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVU_BUILD_TESTS=OFF
cmake --build build/release --parallel "${TAVU_JOBS:-$(nproc)}"

artefacts="build/release/TavuDuve_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/TAVU DUVE.vst3" "$lv2_dir/TAVU DUVE.lv2"
cp -R "$artefacts/VST3/TAVU DUVE.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/TAVU DUVE.lv2" "$lv2_dir/"
echo "Installed: $vst3_dir/TAVU DUVE.vst3 and $lv2_dir/TAVU DUVE.lv2"

# The factory sounds as a bank file in the user's documents folder, where the
# editor's "Load patches" chooser starts (the XDG documents folder when one is set).
documents_dir() {
    local dirs="${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs" line
    if [ -f "$dirs" ] && line="$(grep -E '^XDG_DOCUMENTS_DIR=' "$dirs" | tail -n 1)" && [ -n "$line" ]; then
        line="${line#XDG_DOCUMENTS_DIR=}"
        line="${line#\"}"
        line="${line%\"}"
        echo "${line/\$HOME/$HOME}"
        return
    fi
    echo "$HOME/Documents"
}
bank_dir="$(documents_dir)/TAVU DUVE"
mkdir -p "$bank_dir"
cp library/FactoryBank.tavubank "$bank_dir/TAVU DUVE Factory.tavubank"
echo "Installed: $bank_dir/TAVU DUVE Factory.tavubank"

if [ -x build/release/tools/tavu_headless_host ]; then
    mkdir -p out
    build/release/tools/tavu_headless_host --plugin "$vst3_dir/TAVU DUVE.vst3" --demo --seconds 8 --out out/demo.wav
    echo "Demo rendered through the installed VST3: out/demo.wav"
fi

echo "Start the Standalone application with: \"$root/$artefacts/Standalone/TAVU DUVE\""
