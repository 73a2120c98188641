#!/usr/bin/env bash
# The LV2 bundle as hosts read it: lilv finds the plug-in by its URI with its
# MIDI (atom) input and stereo audio output, and lv2_validate finds no error in
# any value the project sets (URI, name, version, class). The remaining
# validator errors come from JUCE's generated metadata and are listed.
# usage: lv2_metadata.sh LV2_BUNDLE
lv2_bundle="$1"
source "$(dirname "$0")/common.sh"

need lv2info lv2ls
[ -d "$lv2_bundle" ] || fail "LV2 bundle not built: $lv2_bundle"
[ -f "$lv2_bundle/manifest.ttl" ] && [ -f "$lv2_bundle/dsp.ttl" ] || fail "the bundle has no manifest.ttl or dsp.ttl"

uri="https://tavu.invalid/plugins/duve"

# A private search path: our bundle plus the installed LV2 vocabulary bundles
# (so that classes get their labels), and no other plug-in.
mkdir -p "$work/lv2"
ln -s "$(cd "$lv2_bundle" && pwd)" "$work/lv2/tavu.lv2"
for vocabulary in /usr/lib/lv2/*.lv2; do
    grep -qs "lv2:Spec" "$vocabulary/manifest.ttl" && ln -s "$vocabulary" "$work/lv2/"
done
export LV2_PATH="$work/lv2"

note "lv2ls"
lv2ls >"$work/ls.txt" 2>&1
[ "$(cat "$work/ls.txt")" = "$uri" ] || fail "lv2ls lists: $(cat "$work/ls.txt")"

note "lv2info $uri"
timeout 30 lv2info "$uri" >"$work/info.txt" 2>&1 || fail "lv2info failed: $(cat "$work/info.txt")"
head -1 "$work/info.txt" | grep -qx "$uri" || fail "lv2info does not show the URI first"
grep -Eq "^\s+Name:\s+TAVU DUVE$" "$work/info.txt" || fail "name is not TAVU DUVE"
grep -Eq "^\s+Class:\s+Instrument Plugin$" "$work/info.txt" || fail "class is not Instrument Plugin: $(grep Class: "$work/info.txt")"

# Split the port blocks: one line per port with its types, joined.
awk '/^\tPort [0-9]+:/ { if (p != "") print p; p = $0; next }
     p != "" && /^\t\t/ { gsub (/^[ \t]+/, ""); p = p " " $0 }
     END { if (p != "") print p }' "$work/info.txt" >"$work/ports.txt"

atom_in="$(grep "atom#AtomPort" "$work/ports.txt" | grep -c "lv2core#InputPort")"
[ "$atom_in" -ge 1 ] || fail "no atom input port"
audio_out="$(grep "lv2core#AudioPort" "$work/ports.txt" | grep -c "lv2core#OutputPort")"
audio_in="$(grep "lv2core#AudioPort" "$work/ports.txt" | grep -c "lv2core#InputPort")"
[ "$audio_out" -eq 2 ] || fail "expected 2 audio outputs, found $audio_out"
[ "$audio_in" -eq 0 ] || fail "expected no audio input, found $audio_in"
grep "AudioPort" "$work/ports.txt" | grep -q "port-groups#left" || fail "no left output"
grep "AudioPort" "$work/ports.txt" | grep -q "port-groups#right" || fail "no right output"
# The atom input takes MIDI events.
grep -Pzo "(?s)a lv2:InputPort , atom:AtomPort ;.*?atom:supports\s+midi:MidiEvent" "$lv2_bundle/dsp.ttl" >/dev/null \
    || fail "the atom input does not declare midi:MidiEvent"
note "ports: atom in $atom_in, audio out $audio_out, audio in $audio_in"

if ! command -v lv2_validate >/dev/null || ! command -v sord_validate >/dev/null; then
    skip "lv2_validate (lv2-dev, sordi) is not installed; lilv checks passed"
fi

note "lv2_validate"
(cd "$lv2_bundle" && timeout 30 lv2_validate ./*.ttl) >"$work/validate.txt" 2>&1
# Each error is one line followed by up to three lines: subject, predicate, object.
awk '/^error:/ { if (e != "") print e; e = $0; n = 0; next }
     e != "" && n < 3 && /^       / { gsub (/^ +/, ""); e = e "\t" $0; n++; next }
     { if (e != "") print e; e = "" }
     END { if (e != "") print e }' "$work/validate.txt" >"$work/errors.txt"
total="$(grep -c "^error:" "$work/validate.txt")"

# Values the project sets: the plug-in URI, its name, version and class.
ours="$(awk -F'\t' -v uri="$uri" '
    $1 ~ /[^.a-z][Ii]nvalid|bad IRI|bad URI/ && index ($0, uri) { print; next }
    $2 == uri && ($3 ~ /doap#name$|lv2core#minorVersion$|lv2core#microVersion$|rdf-syntax-ns#type$|lv2core#binary$|doap#revision$/) { print; next }
    index ($0, "doap#revision") || index ($0, "doap#name") { print }' "$work/errors.txt")"
[ -z "$ours" ] || fail "lv2_validate reports errors in values the project sets: $ours"

note "$total validator error lines, none about the URI, name, version or class; from JUCE's generated metadata:"
cut -f1,3 "$work/errors.txt" | sort | uniq -c | sed 's/^/   /'
echo "PASS"
