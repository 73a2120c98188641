#!/usr/bin/env bash
# Freeing LV2 instances while the plug-in's message thread is at work. A host frees an
# instance on a thread of its own, while the message thread may be inside one of the
# processor's timer callbacks (the parameter state's, which walks every parameter).
# The lilv host instantiates and frees the plug-in again and again, with every
# parameter moving in each block, and frees each instance at a moment when the message
# thread runs. A callback that outlives the instance shows in the AddressSanitizer
# build as a use-after-free or an invalid vptr, which ends the host; in any build as
# a crash or a hang (the last instance's teardown stops the message thread).
# A callback outlives the instance only when it still runs once the destructor has
# reached the parameter state. AddressSanitizer's fake stack frames
# (detect_stack_use_after_return, as tools/test.sh runs the sanitizer build) make each
# call dearer and the callback long enough for that in many cycles; without them it is
# over by then in nearly every one. So the script asks for them itself; other builds
# ignore the setting.
# usage: lv2_teardown.sh LV2_BUNDLE [LV2_HOST]
lv2_bundle="$1" lv2_host="${2:-}"
source "$(dirname "$0")/common.sh"

[ -f "$lv2_bundle/dsp.ttl" ] || fail "LV2 bundle not built: $lv2_bundle"
[ -n "$lv2_host" ] && [ -x "$lv2_host" ] || skip "the lilv host is not built (liblilv-dev)"
uri="https://tavu.invalid/plugins/duve"

mkdir -p "$work/lv2"
ln -s "$(cd "$lv2_bundle" && pwd)" "$work/lv2/tavu.lv2"
export LV2_PATH="$work/lv2"

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_stack_use_after_return=1"
cycles=40
timeout 100 "$lv2_host" --cycles "$cycles" "$uri" >"$work/host.txt" 2>&1
status=$?
# The host's output but JUCE's banner (a line for each instance), so that a JUCE
# assertion the plug-in prints there fails the test as well.
grep -v '^JUCE v' "$work/host.txt"
[ "$status" -ne 124 ] || fail "the lilv host did not finish within 100 s (a teardown waiting for the message thread?)"
[ "$status" -eq 0 ] || fail "the lilv host ended with status $status (its output above): \
$(grep -m1 'ERROR: AddressSanitizer\|runtime error' "$work/host.txt")"
grep -q "instantiated and freed $cycles times" "$work/host.txt" || fail "the lilv host did not finish its cycles"
echo "PASS"
