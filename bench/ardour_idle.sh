#!/usr/bin/env bash
# Idle cost of the LV2 in headless Ardour (ardour7-lua, Dummy backend, 1024-sample
# cycles, one MIDI track, no notes) beside mda-lv2's JX10 in a second Ardour at the
# same time: each process's CPU time (utime + stime from /proc) over 20 s, in
# CPU-seconds per second, with the threads that cost most.
# usage: bench/ardour_idle.sh LV2_BUNDLE
set -uo pipefail
lv2_bundle="$1" seconds=20
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../tests/support/private_folder.sh"
private_folder "bench-ardour-idle"
source "$here/../tests/support/started_processes.sh"
trap 'stop_started_processes; remove_private_folder' EXIT

mkdir -p "$work/lv2"
ln -s "$(cd "$lv2_bundle" && pwd)" "$work/lv2/tavu.lv2"
ln -s /usr/lib/lv2/mda.lv2 "$work/lv2/mda.lv2"
export LV2_PATH="$work/lv2"

declare -A uri=([tavu]="https://tavu.invalid/plugins/duve" [mda]="http://drobilla.net/plugins/mda/JX10") pid
for name in tavu mda; do
    TAVU_URI="${uri[$name]}" TAVU_SECONDS=$((seconds + 15)) TAVU_SESSION="$work/$name-session" \
        timeout $((seconds + 60)) ardour7-lua "$here/ardour_idle.lua" </dev/null >"$work/$name.log" 2>&1 &
    started_pids+=($!)
    pid[$name]=$!
done
for name in tavu mda; do
    for _ in $(seq 300); do grep -q "^TAVU ready" "$work/$name.log" && break; sleep 0.1; done
    grep -q "^TAVU ready" "$work/$name.log" || { echo "Ardour with $name did not start: $(cat "$work/$name.log")"; exit 1; }
    # timeout's child is Ardour.
    pid[$name]="$(awk '{ print $1 }' "/proc/${pid[$name]}/task/${pid[$name]}/children")"
done
sleep 3

threads () { for stat in /proc/"$1"/task/*/stat; do
    awk '{ name = $0; sub (/^[^(]*\(/, "", name); sub (/\).*$/, "", name); rest = $0; sub (/^.*\) /, "", rest)
           split (rest, f, " "); gsub (/ /, "_", name); print $1, f[12] + f[13], name }' "$stat" 2>/dev/null; done; }
for name in tavu mda; do threads "${pid[$name]}" >"$work/$name.before"; done
start="$(date +%s.%N)"
sleep "$seconds"
for name in tavu mda; do threads "${pid[$name]}" >"$work/$name.after"; done
end="$(date +%s.%N)"
rate="$(awk -v t="$(getconf CLK_TCK)" -v s="$start" -v e="$end" 'BEGIN { print t * (e - s) }')"
for name in tavu mda; do
    awk -v r="$rate" -v n="$name" 'NR == FNR { first[$1] = $2; next }
        { cost = ($2 - first[$1]) / r; total += cost; if (cost > 0) top = top sprintf (" %s %.4f", $3, cost) }
        END { printf "%s: %.4f CPU-s/s;%s\n", n, total, top }' "$work/$name.before" "$work/$name.after"
done
