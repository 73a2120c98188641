# Shared helpers of the host tests. Each test script sources this file, works in
# a private folder of its own ($work; HOME, XDG folders, documents and TMPDIR
# point into it), starts what it needs by PID and stops only those processes again.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/private_folder.sh"
private_folder "host-$(basename "$0" .sh)"
source "$(dirname "${BASH_SOURCE[0]}")/../support/started_processes.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/skip.sh"

# A JUCE assertion that the plug-in (or a host built on JUCE) printed into an output
# file the script kept fails the test as one printed to the script's own output does:
# the lines are printed (CTest's FAIL_REGULAR_EXPRESSION sees them) and the test fails.
# A script that expects some (a host that breaks a rule JUCE checks) names their source
# files with expect_juce_assertions FILE REASON.
expected_juce_assertions=()
expect_juce_assertions () { expected_juce_assertions+=("JUCE Assertion failure in $1:"); }

report_kept_juce_assertions ()
{
    local found expected
    found="$(grep -r -a -h "JUCE Assertion failure" "$work" 2>/dev/null)"
    for expected in "${expected_juce_assertions[@]}"; do
        found="$(printf '%s\n' "$found" | grep -v -F "$expected")"
    done
    found="$(printf '%s\n' "$found" | grep . | sort | uniq -c | head -20)"
    [ -z "$found" ] && return 0
    echo "FAIL: JUCE assertions in output the test kept:"
    echo "$found"
    return 1
}

cleanup ()
{
    local status=$?
    stop_started_processes
    report_kept_juce_assertions || status=1
    remove_private_folder
    exit "$status"
}
trap cleanup EXIT

skip () { skip_test "$@"; }
fail () { echo "FAIL: $*"; exit 1; }
note () { echo "-- $*"; }

need ()
{
    local program
    for program in "$@"; do
        command -v "$program" >/dev/null 2>&1 || skip "$program is not installed"
    done
}

# Runs a command in the background, remembers its PID in $last_pid.
start ()
{
    "$@" &
    last_pid=$!
    started_pids+=("$last_pid")
}

# ends_within SECONDS PID: true when the process PID has ended or ends within SECONDS.
ends_within ()
{
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$2" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$2" 2>/dev/null
}

# start_io IN OUT COMMAND...: like start, with standard input from IN (a FIFO
# may block until its writer opens, so the redirection happens in the child)
# and standard output and error to OUT.
start_io ()
{
    local in="$1" out="$2"
    shift 2
    ( exec "$@" <"$in" >"$out" 2>&1 ) &
    last_pid=$!
    started_pids+=("$last_pid")
}

# wav_stats FILE: sets wav_frames, wav_channels, wav_rate, wav_peak, wav_rms.
wav_stats ()
{
    local line
    line="$("$wav_tool" "$1")" || fail "cannot read WAV $1"
    read -r wav_frames wav_channels wav_rate wav_peak wav_rms <<<"$line"
    note "$(basename "$1"): $wav_frames frames, $wav_channels channels, $wav_rate Hz, peak $wav_peak, rms $wav_rms"
}

# is_silent PEAK: true when the peak is below -80 dBFS.
is_silent () { awk -v p="$1" 'BEGIN { exit !(p < 0.0001) }'; }

# Whether the plug-in makes any sound at all: our own headless host renders a
# short chord. Tells a failing test whether the fault is in another host's path
# or in the instrument itself.
plugin_sounds ()
{
    [ -n "${headless_host:-}" ] && [ -x "$headless_host" ] && [ -d "${vst3_bundle:-}" ] || return 1
    timeout 60 "$headless_host" --plugin "$vst3_bundle" --notes "60:0:0.5,64:0:0.5" --seconds 1 \
        --out "$work/probe.wav" >/dev/null 2>&1 || return 1
    local line
    line="$("$wav_tool" "$work/probe.wav")" || return 1
    ! is_silent "$(echo "$line" | cut -d' ' -f4)"
}

# where_silence: says whether the plug-in sounds in the headless host.
where_silence ()
{
    if plugin_sounds; then
        echo "although the plug-in sounds in the headless host"
    else
        echo "and so is the plug-in in the headless host"
    fi
}

# expect_sound FILE WHAT: fails on a silent recording.
expect_sound ()
{
    wav_stats "$1"
    is_silent "$wav_peak" && fail "$2 is silent, $(where_silence)"
}
