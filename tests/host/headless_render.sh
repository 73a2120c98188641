#!/usr/bin/env bash
# The headless host loads the built VST3 bundle, lists its parameters, renders
# notes to a WAV, carries a state blob from one process to the next, and a load
# that cannot succeed exits non-zero with its message.
# usage: headless_render.sh HEADLESS_HOST VST3_BUNDLE WAV_TOOL
headless_host="$1" vst3_bundle="$2" wav_tool="$3"
source "$(dirname "$0")/common.sh"

[ -x "$headless_host" ] || fail "headless host not built: $headless_host"
[ -d "$vst3_bundle" ] || fail "VST3 bundle not built: $vst3_bundle"

host () { timeout 60 "$headless_host" --plugin "$vst3_bundle" "$@"; }

note "parameters"
host --list-params >"$work/params.txt" || fail "--list-params failed: $(cat "$work/params.txt")"
grep -q "^Loaded TAVU DUVE (VST3" "$work/params.txt" || fail "unexpected load line: $(head -1 "$work/params.txt")"
# Rows: index, id, name, default, value. The wrapper may add hidden helpers
# (bypass, MIDI CC emulation) after the plug-in's own parameters.
awk -F'\t' 'NR > 2 && $1 == 0 { print $3 }' "$work/params.txt" | grep -qx "VCO 1 wave" || fail "first parameter is not VCO 1 wave"
awk -F'\t' 'NR > 2 && $1 == 52 { print $3 }' "$work/params.txt" | grep -qx "Delay enabled" || fail "parameter 53 is not Delay enabled"
awk -F'\t' '$3 == "Filter cutoff (Hz)" { print $4 }' "$work/params.txt" | grep -qx "0.6110" \
    || fail "cutoff's normalised default is not 0.6110"

note "render: 4 s of the demo at 44.1 kHz in blocks of 300"
host --demo --sr 44100 --block 300 --seconds 4 --out "$work/demo.wav" || fail "render failed"
wav_stats "$work/demo.wav"
[ "$wav_frames" = 176400 ] && [ "$wav_channels" = 2 ] && [ "$wav_rate" = 44100 ] \
    || fail "expected 176400 frames of stereo at 44100 Hz"
demo_peak="$wav_peak"

note "master 0 is silent"
host --demo --set master=0 --seconds 2 --out "$work/muted.wav" || fail "render with master 0 failed"
wav_stats "$work/muted.wav"
awk -v p="$wav_peak" 'BEGIN { exit !(p == 0) }' || fail "master 0 rendered peak $wav_peak"

note "state travels through a blob"
host --set cutoff=1000 --set wave1=Pulse --seconds 0.1 --save-state "$work/state.bin" >/dev/null || fail "--save-state failed"
[ -s "$work/state.bin" ] || fail "no state written"
host --state "$work/state.bin" --list-params >"$work/restored.txt" || fail "--state failed"
awk -F'\t' '$3 == "Filter cutoff (Hz)" { print $5 }' "$work/restored.txt" | grep -q "^1000" \
    || fail "cutoff did not come back as 1000 Hz: $(grep 'Filter cutoff' "$work/restored.txt")"
awk -F'\t' '$3 == "VCO 1 wave" { print $5 }' "$work/restored.txt" | grep -qx "Pulse" || fail "VCO 1 wave did not come back"

note "a damaged state blob is refused at once"
# JUCE's XML reader, which the host's VST3 wrapper runs on a state blob, loops for ever on
# an instruction followed by text inside an element.
le32 () { local n="$1"; printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $(((n >> 8) & 255)) $(((n >> 16) & 255)) $(((n >> 24) & 255)))"; }
damaged='<?xml version="1.0"?> <VST3PluginState><?pi?> text</VST3PluginState>'
{ printf 'VC2!'; le32 "${#damaged}"; printf '%s' "$damaged"; printf '\0'; } >"$work/damaged.bin"
output="$(timeout 30 "$headless_host" --plugin "$vst3_bundle" --state "$work/damaged.bin" --list-params 2>&1)"
status=$?
[ "$status" -ne 124 ] || fail "the host hung on a damaged state blob"
[ "$status" -ne 0 ] || fail "a damaged state blob was accepted"
echo "$output" | grep -q "cannot restore state" || fail "no clear message for a damaged state blob: $output"

note "MIDI file input"
# Format 0, 480 ticks per quarter, 120 bpm: one note from tick 0 to tick 480 (0.5 s).
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x0d\x00\x90\x3c\x64\x83\x60\x80\x3c\x00\x00\xff\x2f\x00' \
    >"$work/note.mid"
host --midi "$work/note.mid" --seconds 1 --out "$work/midi.wav" | tee "$work/midi.txt" || fail "--midi failed"
grep -q " 2 MIDI events" "$work/midi.txt" || fail "the MIDI file's two events were not played"
host --midi "$work/missing.mid" --seconds 1 >/dev/null 2>&1 && fail "a missing MIDI file was accepted"

note "failed loads exit non-zero with a message"
check_refused ()
{
    local output status
    output="$(timeout 60 "$headless_host" --plugin "$1" --demo --seconds 1 --out "$work/never.wav" 2>&1)"
    status=$?
    [ "$status" -ne 0 ] || fail "loading $1 succeeded"
    [ "$status" -ne 124 ] || fail "loading $1 hung"
    echo "$output" | grep -q "cannot load plug-in" || fail "no clear message for $1: $output"
    [ ! -e "$work/never.wav" ] || fail "a WAV was written although the load failed"
    note "refused $(basename "$1"): $(echo "$output" | tail -1)"
}
check_refused "$work/does-not-exist.vst3"
mkdir -p "$work/empty.vst3"
check_refused "$work/empty.vst3"
mkdir -p "$work/broken.vst3/Contents/x86_64-linux"
head -c 4096 /dev/urandom >"$work/broken.vst3/Contents/x86_64-linux/broken.so"
check_refused "$work/broken.vst3"

timeout 60 "$headless_host" --plugin "$vst3_bundle" --notes "200:0:1" >/dev/null 2>&1 && fail "note 200 was accepted"
timeout 60 "$headless_host" --plugin "$vst3_bundle" --set nosuch=1 >/dev/null 2>&1 && fail "an unknown parameter was accepted"

note "sound"
is_silent "$demo_peak" && fail "the demo render is silent"
echo "PASS"
