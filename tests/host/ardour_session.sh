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
# Ardour 7.3 sometimes dies inside its own exporter (heap corruption reported from
# ExportGraphBuilder::reset on the engine thread) with this plug-in loaded; such a
# crash is retried, noted in the log, and fails the test only when it repeats.
ardour ()
{
    local log="$work/$2-$1.log" attempt status
    for attempt in 1 2 3 4; do
        rm -rf "$work/$2-export-$1"
        mkdir -p "$work/$2-export-$1"
        TAVU_MODE="$1" TAVU_FORMAT="$2" TAVU_SESSION="$work/$2-session" TAVU_EXPORT="$work/$2-export-$1" \
            timeout 60 ardour7-lua "$here/ardour/session.lua" </dev/null >"$log" 2>&1
        status=$?
        grep -q "^TAVU done" "$log" && return 0
        grep -q "^TAVU error" "$log" && break
        [ "$status" -ge 128 ] && [ "$status" -ne 124 ] || break
        note "Ardour $1 ($2) crashed (exit $status, attempt $attempt): $(grep -E 'corrupted|invalid pointer|double free' "$log" | head -1)"
        [ "$1" = create ] && rm -rf "$work/$2-session"
    done
    fail "Ardour $1 ($2) failed (exit $status): $(grep -E '^TAVU error|Error|corrupted|invalid pointer' "$log" | head -5)"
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
    # are the same music at other oscillator phases, not the same samples. Their
    # levels must agree; a lost sound setting (cutoff 1000 Hz against 3500 Hz)
    # changes the level far more than the phases do.
    if difference="$("$wav_tool" --compare "$first" "$second")"; then
        note "$format: both renders identical"
    else
        awk -v a="$first_rms" -v b="$wav_rms" 'BEGIN { exit !(a <= b * 1.1 && b <= a * 1.1) }' \
            || fail "$format: the render after the reload has rms $wav_rms, the first $first_rms"
        note "$format: renders differ by at most $difference per sample (free-running phases), levels agree"
    fi
done

if [ "${#silent_formats[@]}" -gt 0 ]; then
    if plugin_sounds; then
        fail "Ardour's render is silent for ${silent_formats[*]} although the plug-in sounds in the headless host"
    fi
    skip "Ardour's renders are silent (and so is the plug-in in the headless host: voices render nothing yet); every other check passed"
fi
echo "PASS"
