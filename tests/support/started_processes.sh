# shellcheck shell=bash
# Sourced by the test scripts that start programs of their own.
#
# A script adds the PID of each process it starts to started_pids;
# stop_started_processes stops them, newest first: each gets SIGTERM, then up to
# five seconds to go before SIGKILL, and is reaped. Nothing else is signalled.

started_pids=()

stop_started_processes ()
{
    local i
    for ((i = ${#started_pids[@]} - 1; i >= 0; --i)); do
        kill -TERM "${started_pids[i]}" 2>/dev/null
    done
    for ((i = ${#started_pids[@]} - 1; i >= 0; --i)); do
        for _ in $(seq 1 50); do
            kill -0 "${started_pids[i]}" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "${started_pids[i]}" 2>/dev/null
        wait "${started_pids[i]}" 2>/dev/null
    done
    started_pids=()
}
