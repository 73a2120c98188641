#!/usr/bin/env bash
# The Standalone application's audio devices on Linux, on a private display, with
# settings that name JACK's "system" device (as if the user had chosen it once, so that
# a machine whose ALSA has devices tests the same thing):
#   1. no JACK server: it starts, shows its window and keeps running, and a TERM ends it;
#   2. a JACK server of its own (dummy driver): it opens the device, a client named
#      "TAVU DUVE" whose two outputs feed system:playback_1 and _2;
#   3. that server stops: the application keeps running.
# usage: standalone_jack.sh STANDALONE
standalone="$1"

source "$(dirname "$0")/jack_server.sh"
enter_private_shm "$0" "$@"
source "$(dirname "$0")/common.sh"
# JUCE's JACK backend asserts that the server shut down with code 0; this test stops the
# server under the running application on purpose.
expect_juce_assertions juce_linux_JackAudio.cpp "the test stops the JACK server under the application"
source "$(dirname "$0")/../support/private_display.sh"

need jackd jack_lsp jack_wait
need_display_tools xwininfo
[ -x "$standalone" ] || fail "no Standalone binary at '$standalone'"

# A sanitizer build starts several times slower.
bound=60

# The application's settings file (JUCE's PropertiesFile under ~/.config).
cat >"$HOME/.config/TAVU DUVE.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
</PROPERTIES>
EOF

start_private_display

# still_running PID LOG WHAT: fails when the process has ended.
still_running ()
{
    kill -0 "$1" 2>/dev/null || fail "the Standalone ended $3: $(tail -20 "$2")"
}

note "no JACK server"
start_io /dev/null "$work/first.log" "$standalone"
app=$last_pid
shown=0
for _ in $(seq $((bound * 10))); do
    still_running "$app" "$work/first.log" "before its window showed"
    if xwininfo -root -tree 2>/dev/null | grep '"TAVU DUVE"' >/dev/null; then
        shown=1
        break
    fi
    sleep 0.1
done
[ "$shown" = 1 ] || fail "no window within $bound s: $(tail -20 "$work/first.log")"
sleep 2
still_running "$app" "$work/first.log" "after its window showed"
kill -TERM "$app"
ends_within 5 "$app" || fail "the Standalone did not end within 5 s of a TERM"
note "window shown, ended on TERM"

note "a JACK server of its own"
start_jack_server $((bound * 2))
start_io /dev/null "$work/second.log" "$standalone"
app=$last_pid
wait_for_jack_client "TAVU DUVE" "$app" "$work/second.log" "$bound"
# jack_lsp -c: each port, then the ports it is connected to, indented.
for channel in 1 2; do
    connections="$(jack_lsp -c "TAVU DUVE:out_$channel" 2>/dev/null)"
    grep -qx "[[:space:]]*system:playback_$channel" <<<"$connections" \
        || fail "TAVU DUVE:out_$channel does not feed system:playback_$channel: $(jack_lsp -c 2>&1)"
done
note "TAVU DUVE:out_1 and out_2 feed system:playback_1 and _2"

note "the server stops"
kill -TERM "$jackd_pid"
wait "$jackd_pid" 2>/dev/null
sleep 2
still_running "$app" "$work/second.log" "when the JACK server stopped"
echo "PASS"
