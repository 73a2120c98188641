#!/usr/bin/env bash
# Headless Ardour (ardour7-lua, "None (Dummy)" backend) with the built LV2 and
# VST3: a MIDI track plays a Lua note generator into the instrument, cutoff and
# drift are changed through the plug-in's own controls, the session is
# exported, saved, reloaded in a fresh process and exported again. Both
# exports must agree and the changed values must come back.
# usage: ardour_session.sh LV2_BUNDLE VST3_BUNDLE WAV_TOOL [HEADLESS_HOST]
lv2_bundle="$1" vst3_bundle="$2" wav_tool="$3" headless_host="${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
# Ardour activates the VST3 plug-in's buses while the plug-in is active, which JUCE's
# VST3 wrapper asserts on ("the host is misbehaving") and then handles.
expect_juce_assertions juce_VST3_Wrapper.cpp "Ardour activates buses of an active plug-in"

need ardour7-lua
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || skip "$scanner is not installed"
[ -d "$lv2_bundle" ] || fail "LV2 bundle not built: $lv2_bundle"
[ -d "$vst3_bundle" ] || fail "VST3 bundle not built: $vst3_bundle"

# Private plug-in folders: only our bundles (Ardour adds its own plug-ins).
mkdir -p "$work/lv2" "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
ln -s "$(cd "$lv2_bundle" && pwd)" "$work/lv2/tavu.lv2"
ln -s "$(cd "$vst3_bundle" && pwd)" "$HOME/.vst3/TAVU DUVE.vst3"
cp "$here/ardour/notes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/tavu_test_notes.lua"
cp "$here/ardour/export.preset" "$XDG_CONFIG_HOME/ardour7/export/tavu-float.preset"
export LV2_PATH="$work/lv2"

note "VST3 scan"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" "$HOME/.vst3/TAVU DUVE.vst3" >"$work/scan.log" 2>&1 \
    || fail "the VST3 scanner failed: $(cat "$work/scan.log")"
grep -q "Found Plugin: TAVU DUVE" "$work/scan.log" || fail "the scanner did not find the plug-in: $(cat "$work/scan.log")"

# ardour MODE FORMAT: runs the session script once; output in $work/FORMAT-MODE.log.
# A crash is a failure: Ardour 7.3's exporter corrupted the heap now and then
# at its default 1024-sample cycles (with any instrument or none), which
# session.lua avoids by running the engine at 8192-sample cycles.
ardour ()
{
    local log="$work/$2-$1.log" status
    mkdir -p "$work/$2-export-$1"
    TAVU_MODE="$1" TAVU_FORMAT="$2" TAVU_SESSION="$work/$2-session" TAVU_EXPORT="$work/$2-export-$1" \
        timeout 60 ardour7-lua "$here/ardour/session.lua" </dev/null >"$log" 2>&1
    status=$?
    grep -q "^TAVU done" "$log" && return 0
    fail "Ardour $1 ($2) failed (exit $status): $(grep -E '^TAVU error|Error|corrupted|invalid pointer|double free' "$log" | head -5)"
}

value () { awk -v k="$2" '$1 == "TAVU" && $2 == k { print $3 }' "$1"; }

silent_formats=()
for format in LV2 VST3; do
    note "$format: create, export, save"
    ardour create "$format"
    note "$format: reload in a fresh process, export"
    ardour reload "$format"

    created="$work/$format-create.log" reloaded="$work/$format-reload.log"
    order="$(sed -n "s/^TAVU order //p" "$reloaded")"
    case "$order" in
        *"TAVU Test Notes,TAVU DUVE"*) ;;
        *) fail "$format: the generator does not come before the instrument: $order" ;;
    esac

    # What the instance holds: for the VST3, Ardour's controls read the plug-in's
    # parameters; JUCE's LV2 parameters are properties that Ardour does not read
    # back, so for the LV2 the saved plug-in state is read instead.
    for stage in create reload; do
        if [ "$format" = LV2 ]; then
            state="$(ls -d "$work/LV2-session/plugins"/*/state* | sort -V | tail -1)/state.ttl"
            [ "$stage" = create ] && state="$(ls -d "$work/LV2-session/plugins"/*/state* | sort -V | head -1)/state.ttl"
            cutoff="$("$wav_tool" --lv2-state "$state" cutoff)" || fail "LV2: no cutoff in $state"
            drift="$("$wav_tool" --lv2-state "$state" drift)" || fail "LV2: no drift in $state"
            expected_cutoff=1000
        else
            log="$created"; [ "$stage" = reload ] && log="$reloaded"
            cutoff="$(value "$log" cutoff)" drift="$(value "$log" drift)"
            expected_cutoff=0.418102
        fi
        note "$format after $stage: cutoff $cutoff, drift $drift"
        awk -v v="$cutoff" -v e="$expected_cutoff" 'BEGIN { exit !(v - e < 0.001 && e - v < 0.001) }' \
            || fail "$format: cutoff is $cutoff after $stage, expected $expected_cutoff"
        awk -v v="$drift" 'BEGIN { exit !(v == 0) }' || fail "$format: drift is $drift after $stage, expected 0"
    done

    first="$(ls "$work/$format-export-create"/*.wav 2>/dev/null | head -1)"
    second="$(ls "$work/$format-export-reload"/*.wav 2>/dev/null | head -1)"
    [ -n "$first" ] && [ -n "$second" ] || fail "$format: an export wrote no WAV"
    wav_stats "$first"
    [ "$wav_frames" = 192000 ] && [ "$wav_channels" = 2 ] || fail "$format: expected 4 s of stereo at 48 kHz"
    is_silent "$wav_peak" && silent_formats+=("$format")
    first_rms="$wav_rms"
    wav_stats "$second"
    [ "$wav_frames" = 192000 ] && [ "$wav_channels" = 2 ] || fail "$format: expected 4 s of stereo at 48 kHz after the reload"
    # The voices' oscillators run free and advance while idle, and Ardour runs a
    # wall-clock-dependent number of idle cycles before an export: the two renders
    # are the same music at other oscillator phases (VCO 2 beats against VCO 1,
    # octaves share partials), not the same samples. Measured in renders of these
    # notes after random idle times of 0 to 2 s (headless host), the phases alone
    # moved the level by up to 1.22 dB (max/min 1.15 over 60 renders) and the
    # brightness (rms of the first difference over the rms) by up to 1.09x (40
    # renders). Losing the settings (cutoff 3500 Hz instead of 1000 Hz, drift
    # 2 cents) moved the level by only 5 % but the brightness by at least 1.63x.
    # So the brightness must agree within 1.3x (the settings came back), and the
    # level within 3 dB (a gross fault such as a lost master level or silence).
    if difference="$("$wav_tool" --compare "$first" "$second")"; then
        note "$format: both renders identical"
    else
        first_brightness="$("$wav_tool" --brightness "$first")" || fail "$format: cannot analyse $first"
        second_brightness="$("$wav_tool" --brightness "$second")" || fail "$format: cannot analyse $second"
        note "$format: brightness $first_brightness before the reload, $second_brightness after"
        within () { awk -v a="$1" -v b="$2" -v r="$3" 'BEGIN { exit !(a <= b * r && b <= a * r) }'; }
        within "$first_rms" "$wav_rms" 1.4125 \
            || fail "$format: the render after the reload has rms $wav_rms, the first $first_rms (more than 3 dB apart)"
        within "$first_brightness" "$second_brightness" 1.3 \
            || fail "$format: the render after the reload has brightness $second_brightness, the first $first_brightness"
        note "$format: renders differ by at most $difference per sample (free-running phases), level and brightness agree"
    fi
done

if [ "${#silent_formats[@]}" -gt 0 ]; then
    fail "Ardour's render is silent for ${silent_formats[*]}, $(where_silence)"
fi
echo "PASS"
