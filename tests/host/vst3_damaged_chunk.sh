#!/usr/bin/env bash
# A saved VST3 chunk whose JUCE private-data size (the 64-bit field before the
# "JUCEPrivateData" marker at its end) has one bit flipped claims more bytes than
# the chunk holds. Restoring it must neither crash nor change the plug-in: the
# parameters stay those of the state restored just before it.
# usage: vst3_damaged_chunk.sh HEADLESS_HOST VST3_BUNDLE PROBE
headless_host="$1" vst3_bundle="$2" probe="$3"
source "$(dirname "$0")/common.sh"

[ -x "$headless_host" ] || fail "headless host not built: $headless_host"
[ -x "$probe" ] || fail "probe not built: $probe"
[ -d "$vst3_bundle" ] || fail "VST3 bundle not built: $vst3_bundle"

host () { timeout 60 "$headless_host" --plugin "$vst3_bundle" "$@"; }

# The parameter values of a listing, one "name<TAB>value" line each.
values () { awk -F'\t' 'NR > 1 && NF >= 5 { print $3 "\t" $5 }' "$1"; }

host --set cutoff=1000 --set wave1=Pulse --set usertype="Fat 2" --seconds 0.1 --save-state "$work/good.bin" >/dev/null \
    || fail "--save-state failed"
host --state "$work/good.bin" --list-params >"$work/good.txt" || fail "restoring the saved state failed"
values "$work/good.txt" | grep -x $'VCO 1 wave\tPulse' >/dev/null || fail "the saved state does not hold VCO 1 wave = Pulse"

# Bits that make the size larger than any chunk (the chunk is a few kilobytes),
# from just above the chunk's own size to the sign bit.
for bit in 16 20 31 32 40 62 63; do
    "$probe" --flip-vst3-private-size "$work/good.bin" "$work/bad-$bit.bin" "$bit" >"$work/flip.txt" \
        || fail "cannot damage the chunk: $(cat "$work/flip.txt")"
    note "bit $bit: $(cat "$work/flip.txt")"

    host --state "$work/good.bin" --state "$work/bad-$bit.bin" --list-params >"$work/after-$bit.txt" 2>&1
    status=$?
    [ "$status" -eq 0 ] || fail "restoring the chunk with bit $bit flipped exited with $status: $(tail -5 "$work/after-$bit.txt")"
    diff <(values "$work/good.txt") <(values "$work/after-$bit.txt") >"$work/diff.txt" \
        || fail "restoring the chunk with bit $bit flipped changed parameters: $(cat "$work/diff.txt")"
done

# The damaged chunk alone leaves a fresh instance at its defaults.
host --list-params >"$work/fresh.txt" || fail "--list-params failed"
host --state "$work/bad-40.bin" --list-params >"$work/fresh-bad.txt" 2>&1 || fail "restoring the damaged chunk into a fresh instance failed"
diff <(values "$work/fresh.txt") <(values "$work/fresh-bad.txt") >"$work/diff.txt" \
    || fail "the damaged chunk changed a fresh instance: $(cat "$work/diff.txt")"
echo "PASS"
