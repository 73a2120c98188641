#!/usr/bin/env bash
# Real-time path: a private JACK server on the dummy driver, jalv running the
# built LV2, jack_midiseq playing a looped pair of notes into it and jack_rec
# recording its output. Everything runs for a few seconds and stops by itself.
# usage: jalv_realtime.sh LV2_BUNDLE WAV_TOOL [HEADLESS_HOST VST3_BUNDLE]
lv2_bundle="$1" wav_tool="$2" headless_host="${3:-}" vst3_bundle="${4:-}"

source "$(dirname "$0")/jack_server.sh"
enter_private_shm "$0" "$@"
source "$(dirname "$0")/common.sh"

need jackd jalv jack_midiseq jack_rec jack_lsp jack_connect jack_wait
[ -d "$lv2_bundle" ] || fail "LV2 bundle not built: $lv2_bundle"

uri="https://tavu.invalid/plugins/duve"
mkdir -p "$work/lv2"
ln -s "$(cd "$lv2_bundle" && pwd)" "$work/lv2/tavu.lv2"
export LV2_PATH="$work/lv2"
start_jack_server

# jalv quits when its standard input closes: a bounded sleep holds it open.
mkfifo "$work/jalv.in"
start_io "$work/jalv.in" "$work/jalv.log" timeout 30 jalv -n tavu -x "$uri"
jalv_pid=$last_pid
start sleep 20 >"$work/jalv.in"

wait_for_jack_client tavu "$jalv_pid" "$work/jalv.log"

# One line per port: name, direction, type.
jack_lsp -p -t tavu: 2>/dev/null | awk '
    /^[^ \t]/ { if (name != "") print name "\t" dir "\t" type; name = $0; dir = ""; type = ""; next }
    /properties:/ { dir = ($0 ~ /input/) ? "in" : "out"; next }
    { sub (/^[ \t]+/, ""); type = $0 }
    END { if (name != "") print name "\t" dir "\t" type }' >"$work/types.txt"
midi_in="$(awk -F'\t' '$2 == "in" && $3 ~ /midi/ { print $1 }' "$work/types.txt" | head -1)"
mapfile -t audio_out < <(awk -F'\t' '$2 == "out" && $3 ~ /audio/ { print $1 }' "$work/types.txt")
[ -n "$midi_in" ] || fail "no MIDI input port: $(cat "$work/types.txt")"
[ "${#audio_out[@]}" -eq 2 ] || fail "expected two audio outputs, got ${#audio_out[@]}: $(cat "$work/types.txt")"
note "MIDI in $midi_in, audio out ${audio_out[*]}"

# A one-second loop: C4 and E4 for half a second each, overlapping.
start timeout 20 jack_midiseq seq 48000 0 60 24000 12000 64 24000 >"$work/midiseq.log" 2>&1
for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -q "^seq:out" && break; sleep 0.1; done
jack_connect seq:out "$midi_in" || fail "cannot connect the sequencer"

timeout 20 jack_rec -f "$work/take.wav" -d 3 "${audio_out[@]}" >"$work/rec.log" 2>&1 \
    || fail "jack_rec failed: $(cat "$work/rec.log")"

kill -0 "$jackd_pid" 2>/dev/null || fail "jackd died during the run: $(cat "$work/jackd.log")"
grep -qi "error" "$work/jalv.log" && note "jalv said: $(grep -i error "$work/jalv.log" | head -3)"

wav_stats "$work/take.wav"
[ "$wav_channels" = 2 ] || fail "the recording has $wav_channels channels"
awk -v f="$wav_frames" 'BEGIN { exit !(f >= 48000 * 2) }' || fail "the recording is too short: $wav_frames frames"
expect_sound "$work/take.wav" "the real-time recording"
echo "PASS"
