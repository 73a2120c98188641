#!/usr/bin/env bash
# The headless host restores the plug-in's own state (what a DAW project holds) as well as
# its own blobs, and --set refuses every value it cannot apply with a message and a
# non-zero exit, while the forms its help names work.
# usage: headless_state_and_set.sh HEADLESS_HOST VST3_BUNDLE
headless_host="$1" vst3_bundle="$2"
source "$(dirname "$0")/common.sh"

[ -x "$headless_host" ] || fail "headless host not built: $headless_host"
[ -d "$vst3_bundle" ] || fail "VST3 bundle not built: $vst3_bundle"

host () { timeout 60 "$headless_host" --plugin "$vst3_bundle" "$@"; }
# value_of FILE NAME: the value column of --list-params for the parameter named NAME.
value_of () { awk -F'\t' -v name="$2" '$3 == name { print $5 }' "$1"; }

note "the plug-in's own state, as getStateInformation writes it"
le32 () { local n="$1"; printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $(((n >> 8) & 255)) $(((n >> 16) & 255)) $(((n >> 24) & 255)))"; }
xml='<?xml version="1.0" encoding="UTF-8"?> <RIZURIRE><PARAM id="cutoff" value="1000.0"/><PARAM id="wave1" value="2.0"/></RIZURIRE>'
{ printf 'VC2!'; le32 $((${#xml} + 1)); printf '%s' "$xml"; printf '\0'; } >"$work/plugin-state.bin"
host --state "$work/plugin-state.bin" --list-params >"$work/raw.txt" 2>&1 || fail "--state with the plug-in's own state failed: $(cat "$work/raw.txt")"
value_of "$work/raw.txt" "Filter cutoff (Hz)" | grep -q "^1000" \
    || fail "cutoff did not come back as 1000 Hz: $(value_of "$work/raw.txt" "Filter cutoff (Hz)")"
[ "$(value_of "$work/raw.txt" "VCO 1 wave")" = Pulse ] || fail "VCO 1 wave did not come back as Pulse"

note "--set in the forms the help names"
host --set mode=1 --set wave1=Triangle --set oct1=-1 --set cutoff=1200 --set loop=1 --set "VCO 2=norm:0.5" \
    --list-params >"$work/set.txt" 2>&1 || fail "--set failed: $(cat "$work/set.txt")"
[ "$(value_of "$work/set.txt" "Voice mode")" = Mono ] || fail "mode=1 did not give Mono: $(value_of "$work/set.txt" "Voice mode")"
[ "$(value_of "$work/set.txt" "VCO 1 wave")" = Triangle ] || fail "wave1=Triangle did not apply"
value_of "$work/set.txt" "VCO 1 octave" | grep -q "^-1" || fail "oct1=-1 did not apply: $(value_of "$work/set.txt" "VCO 1 octave")"
value_of "$work/set.txt" "Filter cutoff (Hz)" | grep -q "^1200" || fail "cutoff=1200 did not apply"
[ "$(value_of "$work/set.txt" "Sample loop")" = On ] || fail "loop=1 did not apply: $(value_of "$work/set.txt" "Sample loop")"

note "values --set cannot apply"
for assignment in mode=2 mode=Stereo wave1=-1 cutoff=5 cutoff=20000 cutoff=loud oct1=1.5 oct1=9 loop=maybe loop=2 \
    cutoff=norm:1.5 cutoff=norm:x "mode="; do
    output="$(host --set "$assignment" --list-params 2>&1)"
    status=$?
    [ "$status" -ne 0 ] || fail "--set $assignment was accepted"
    [ "$status" -ne 124 ] || fail "--set $assignment hung"
    echo "$output" | grep -q "cannot apply --set $assignment" || fail "no clear message for --set $assignment: $output"
done
note "refused: $(host --set mode=2 --list-params 2>&1 | tail -1)"
