#!/usr/bin/env bash
# Idle cost in a real host: jalv runs the built LV2 under a private JACK server on the
# dummy driver, with no notes, beside mda-lv2's JX10 as a control: once without a
# window (jalv) and once with each plug-in's window open on a private display
# (jalv.gtk3; JX10 has no window of its own, so jalv shows its generic controls). All
# four run over the same 20 s; each process's CPU time (utime + stime from /proc) over
# that time is printed in CPU-seconds per second, with our processes' threads. The
# test fails when ours costs more than the control in the same run by over 0.01
# without a window, or by over 0.03 with the editor open (allowances that grow on a
# busy machine, see quiet_control), and when a host does not
# close cleanly. With the editor open, an idle editor repaints nothing; what remains
# is mostly the host's own: jalv.gtk3's main loop wakes about 90 times a second with
# any JUCE editor embedded (30 with the generic controls) and costs about 0.009 more
# on its own thread even when the editor is an empty one, and JUCE's timers (the
# tooltips' pointer queries, the window's repaint timer) add a few thousandths; ours
# measured 0.012-0.017 above the control in a Release build and 0.012-0.021 in Debug
# on a loaded machine. The control
# makes the figure hold on a busy machine, where every process costs more; without
# mda-lv2 the bounds apply to our cost alone, 0.04 for the window (the host's generic
# controls cost about 0.01 here).
#
# JACK runs 4096-sample cycles: what is measured here is what the plug-in costs besides
# rendering, and a Debug build renders silence at -O0 for about 0.013 CPU-seconds per
# second at 1024-sample cycles (the benchmarks measure rendering).
# usage: jalv_idle.sh LV2_BUNDLE
lv2_bundle="$1"
seconds=20
declare -A limit=([tavu]=0.01 [tavu_window]=0.03) alone_limit=([tavu]=0.01 [tavu_window]=0.04)
# What the control costs on a quiet machine (measured here: 0.0010-0.0019 without a
# window, 0.0029-0.0063 with one). On a busy machine every wake-up costs more, and ours
# wakes about three times as often as the control with the window open: there the
# allowance grows in proportion to the control's own cost above these figures (at a
# load of twice the cores, ours measured 0.040-0.050 against a control of 0.010-0.015).
declare -A quiet_control=([tavu]=0.002 [tavu_window]=0.006)

source "$(dirname "$0")/jack_server.sh"
enter_private_shm "$0" "$@"
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/../support/private_display.sh"

need jackd jalv jalv.gtk3 jack_lsp jack_wait
need_display_tools
[ -d "$lv2_bundle" ] || fail "LV2 bundle not built: $lv2_bundle"

uri="https://tavu.invalid/plugins/duve"
control_uri="http://drobilla.net/plugins/mda/JX10"
mkdir -p "$work/lv2"
ln -s "$(cd "$lv2_bundle" && pwd)" "$work/lv2/tavu.lv2"
for folder in /usr/lib/lv2 /usr/local/lib/lv2 /usr/lib/*/lv2; do
    if [ -f "$folder/mda.lv2/JX10.ttl" ]; then
        ln -s "$folder/mda.lv2" "$work/lv2/mda.lv2"
        break
    fi
done
[ -e "$work/lv2/mda.lv2" ] || note "mda-lv2 is not installed: no control figures"
export LV2_PATH="$work/lv2"

start_private_display
start_jack_server $((seconds + 40)) 4096

# run_jalv NAME PROGRAM URI: starts PROGRAM (jalv or jalv.gtk3) as JACK client NAME,
# held open by a bounded sleep on its standard input; the host's own PID goes to
# host_pid[NAME], the PIDs of its timeout and of the sleep to wrapper_pid[NAME] and
# input_pid[NAME].
declare -A host_pid wrapper_pid input_pid
run_jalv ()
{
    local name="$1" program="$2" plugin="$3"
    mkfifo "$work/$name.in"
    start_io "$work/$name.in" "$work/$name.log" timeout $((seconds + 30)) "$program" -n "$name" -x "$plugin"
    local wrapper=$last_pid
    wrapper_pid[$name]=$wrapper
    start sleep $((seconds + 25)) >"$work/$name.in"
    input_pid[$name]=$last_pid
    wait_for_jack_client "$name" "$wrapper" "$work/$name.log"
    # start_io's process is timeout; the host is its only child.
    host_pid[$name]="$(awk '{ print $1 }' "/proc/$wrapper/task/$wrapper/children" 2>/dev/null)"
    [ -n "${host_pid[$name]}" ] || fail "no $program process under $wrapper"
}

names=(tavu tavu_window)
run_jalv tavu jalv "$uri"
run_jalv tavu_window jalv.gtk3 "$uri"
if [ -e "$work/lv2/mda.lv2" ]; then
    names+=(mda mda_window)
    run_jalv mda jalv "$control_uri"
    run_jalv mda_window jalv.gtk3 "$control_uri"
fi

# The window run must show our editor, not jalv's generic controls: jalv chose our UI,
# and inside jalv's window there is one made by another X connection (the editor's:
# the plug-in opens a display connection of its own). An X resource id carries the
# base of the connection that made it in the bits above 0x1fffff.
grep -q "^UI: *$uri" "$work/tavu_window.log" || fail "jalv.gtk3 did not choose our UI: $(cat "$work/tavu_window.log")"
editor_shown ()
{
    local ids top id
    ids="$(xwininfo -root -tree 2>/dev/null | awk '
        /"TAVU DUVE": \("jalv.gtk3"/ { depth = match ($0, /[^ ]/); print $1; next }
        depth && match ($0, /[^ ]/) <= depth { depth = 0 }
        depth { print $1 }')"
    top="$(head -1 <<<"$ids")"
    [ -n "$top" ] || return 1
    for id in $(tail -n +2 <<<"$ids"); do
        (((id & ~0x1fffff) != (top & ~0x1fffff))) && return 0
    done
    return 1
}
for _ in $(seq 100); do
    editor_shown && break
    sleep 0.1
done
editor_shown || fail "jalv.gtk3 shows no editor of ours: $(xwininfo -root -tree 2>&1)"

# Loading is over once each host has settled; then the measured time starts.
sleep 3

# cpu_ticks PID: utime + stime of the process, in clock ticks.
cpu_ticks () { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# thread_ticks PID: one line per thread: its id, utime + stime and name.
thread_ticks ()
{
    local stat
    for stat in /proc/"$1"/task/*/stat; do
        awk '{ name = $0; sub (/^[^(]*\(/, "", name); sub (/\).*$/, "", name)
               rest = $0; sub (/^.*\) /, "", rest); split (rest, f, " ")
               print $1, f[12] + f[13], name }' "$stat" 2>/dev/null
    done
}

declare -A before after
for name in "${names[@]}"; do
    before[$name]="$(cpu_ticks "${host_pid[$name]}")"
    thread_ticks "${host_pid[$name]}" >"$work/$name.threads-before"
done
start_time="$(date +%s.%N)"
sleep "$seconds"
for name in "${names[@]}"; do
    after[$name]="$(cpu_ticks "${host_pid[$name]}")" || fail "$name ended early: $(cat "$work/$name.log")"
    thread_ticks "${host_pid[$name]}" >"$work/$name.threads-after"
done
end_time="$(date +%s.%N)"
kill -0 "$jackd_pid" 2>/dev/null || fail "jackd died during the run: $(cat "$work/jackd.log")"

ticks="$(getconf CLK_TCK)"
declare -A cost
for name in "${names[@]}"; do
    cost[$name]="$(awk -v a="${before[$name]}" -v b="${after[$name]}" -v t="$ticks" -v s="$start_time" -v e="$end_time" \
        'BEGIN { printf "%.4f", (b - a) / t / (e - s) }')"
done
control () { [ -n "${cost[$1]:-}" ] && echo "${cost[$1]}" || echo "-"; }
note "CPU-seconds per second over $seconds s idle:   ours  mda JX10"
note "  jalv, no window:                        ${cost[tavu]}  $(control mda)"
note "  jalv.gtk3, window open:                 ${cost[tavu_window]}  $(control mda_window)"

ticks_per_second="$(awk -v t="$ticks" -v s="$start_time" -v e="$end_time" 'BEGIN { print t * (e - s) }')"
for name in tavu tavu_window; do
    note "  $name by thread (CPU-s/s, thread): $(awk -v r="$ticks_per_second" '
        NR == FNR { first[$1] = $2; next }
        { cost = ($2 - first[$1]) / r; if (cost > 0) { $1 = ""; $2 = ""; printf "%.4f%s, ", cost, $0 } }' \
        "$work/$name.threads-before" "$work/$name.threads-after")"
done

# The hosts close: jalv when its input ends, jalv.gtk3 on SIGTERM (it closes the window
# first, which hands the event loop back to the plug-in, and then frees the plug-in).
# Each must be gone within ten seconds and exit cleanly.
for name in "${names[@]}"; do
    if [[ "$name" == *_window ]]; then
        kill -TERM "${host_pid[$name]}"
    else
        kill -TERM "${input_pid[$name]}"
    fi
done
for name in "${names[@]}"; do
    ends_within 10 "${host_pid[$name]}" || fail "$name did not close within ten seconds of being told to"
    wait "${wrapper_pid[$name]}"
    status=$?
    [ "$status" -eq 0 ] || fail "$name ended with status $status: $(tail -5 "$work/$name.log")"
done
note "every host closed cleanly"

declare -A control_of=([tavu]=mda [tavu_window]=mda_window)
for name in tavu tavu_window; do
    base="${cost[${control_of[$name]}]:-0}" bound="${limit[$name]}"
    if [ -n "${cost[${control_of[$name]}]:-}" ]; then
        bound="$(awk -v l="$bound" -v b="$base" -v q="${quiet_control[$name]}" \
            'BEGIN { printf "%.4f", (b > q ? l * b / q : l) }')"
    else
        bound="${alone_limit[$name]}"
    fi
    awk -v c="${cost[$name]}" -v b="$base" -v l="$bound" 'BEGIN { exit !(c - b <= l) }' \
        || fail "$name costs ${cost[$name]} CPU-seconds per second idle, more than $base (the control) + $bound"
done
echo "PASS"
