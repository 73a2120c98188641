# shellcheck shell=bash
# Sourced by the host tests that run programs under a JACK server of their own.
#
# enter_private_shm SCRIPT ARGS...: JACK keeps a registry shared by every server of
# the machine, its semaphores and its sockets in /dev/shm: two runs at once collide
# there even with servers of different names. Where we may, this re-runs the script
# in mount and IPC namespaces of its own with a private /dev/shm, which vanishes
# with the last process in it. Call it before common.sh (the re-run makes its own
# private folder).
#
# start_jack_server [TIMEOUT [PERIOD]] (after common.sh): starts jackd on the dummy
# driver at 48 kHz, PERIOD-sample cycles (256 by default), for at most TIMEOUT
# seconds (40), under a name of its own in JACK_DEFAULT_SERVER (every JACK
# client here finds it through that variable), sets jackd_pid and waits until it
# is up.

enter_private_shm ()
{
    if [ -z "${TAVU_PRIVATE_SHM:-}" ] && command -v unshare >/dev/null \
        && unshare --mount --ipc --propagation private true 2>/dev/null; then
        export TAVU_PRIVATE_SHM=1
        exec unshare --mount --ipc --propagation private \
            bash -c 'mount -t tmpfs -o size=1g,mode=1777 tavu-shm /dev/shm && exec bash "$0" "$@"' "$@"
    fi
}

start_jack_server ()
{
    [ "${TAVU_PRIVATE_SHM:-}" = 1 ] && note "private /dev/shm and IPC namespace" || note "shared /dev/shm (no namespaces here)"
    export JACK_DEFAULT_SERVER="tavu-$$-${work##*.}"
    export JACK_NO_AUDIO_RESERVATION=1
    start timeout "${1:-40}" jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p "${2:-256}" >"$work/jackd.log" 2>&1
    jackd_pid=$last_pid
    timeout 10 jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 8 >/dev/null || fail "jackd did not come up: $(cat "$work/jackd.log")"
}

# wait_for_jack_client NAME PID LOG [SECONDS]: waits up to SECONDS (ten) until the
# JACK client NAME has ports; fails, showing LOG, when it has none by then or its
# process PID ended.
wait_for_jack_client ()
{
    for _ in $(seq $((${4:-10} * 10))); do
        jack_lsp 2>/dev/null | grep -q "^$1:" && return 0
        kill -0 "$2" 2>/dev/null || break
        sleep 0.1
    done
    fail "$1 registered no ports: $(cat "$3")"
}
