#!/usr/bin/env bash
# Real-time path: a private JACK server on the dummy driver, jalv running the
# built LV2, jack_midiseq playing a looped pair of notes into it and jack_rec
# recording its output. Everything runs for a few seconds and stops by itself.
# usage: jalv_realtime.sh LV2_BUNDLE WAV_TOOL [HEADLESS_HOST VST3_BUNDLE]
lv2_bundle="$1" wav_tool="$2" headless_host="${3:-}" vst3_bundle="${4:-}"

# JACK keeps a registry shared by every server of the machine, its semaphores and
# its sockets in /dev/shm: two runs at once collide there even with servers of
# different names. Where we may, the test runs in mount and IPC namespaces of its
# own with a private /dev/shm, which vanishes with the last process in it.
if [ -z "${TAVU_PRIVATE_SHM:-}" ] && command -v unshare >/dev/null \
    && unshare --mount --ipc --propagation private true 2>/dev/null; then
    export TAVU_PRIVATE_SHM=1
    exec unshare --mount --ipc --propagation private \
        bash -c 'mount -t tmpfs -o size=1g,mode=1777 tavu-shm /dev/shm && exec bash "$0" "$@"' "$0" "$@"
fi
source "$(dirname "$0")/common.sh"
[ "${TAVU_PRIVATE_SHM:-}" = 1 ] && note "private /dev/shm and IPC namespace" || note "shared /dev/shm (no namespaces here)"

need jackd jalv jack_midiseq jack_rec jack_lsp jack_connect jack_wait
[ -d "$lv2_bundle" ] || fail "LV2 bundle not built: $lv2_bundle"

uri="https://tavu.invalid/plugins/duve"
# A JACK server of our own: its name carries the process id and the private
# folder's random part, and every JACK client here finds it through this variable.
export JACK_DEFAULT_SERVER="tavu-$$-${work##*.}"
mkdir -p "$work/lv2"
ln -s "$(cd "$lv2_bundle" && pwd)" "$work/lv2/tavu.lv2"
export LV2_PATH="$work/lv2"
export JACK_NO_AUDIO_RESERVATION=1

start timeout 40 jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1
jackd_pid=$last_pid
timeout 10 jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 8 >/dev/null || fail "jackd did not come up: $(cat "$work/jackd.log")"

# jalv quits when its standard input closes: a bounded sleep holds it open.
mkfifo "$work/jalv.in"
start_io "$work/jalv.in" "$work/jalv.log" timeout 30 jalv -n tavu -x "$uri"
jalv_pid=$last_pid
start sleep 20 >"$work/jalv.in"

# Wait for the plug-in's ports to appear.
for _ in $(seq 100); do
    jack_lsp >"$work/ports.txt" 2>/dev/null
    grep -q "^tavu:" "$work/ports.txt" && break
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
grep "^tavu:" "$work/ports.txt" || fail "jalv registered no ports: $(cat "$work/jalv.log")"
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
