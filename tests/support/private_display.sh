# shellcheck shell=bash
# Sourced by the test scripts that open windows: a display of their own.
#
# need_display_tools [TOOL...] skips the test (skip.sh: a failure when CI is set) unless
# Xvfb, the window manager and the named tools are installed.
#
# start_private_display starts an Xvfb server on a display number nobody else holds
# and a window manager on it, points DISPLAY at it and records both processes in
# started_pids. Skips the test (a failure when CI is set) when no server starts. Its logs go to $work (see
# private_folder.sh, which must have run first).
#
# The processes go into started_pids (started_processes.sh), with the programs the
# script starts; stop_started_processes stops them again.

source "$(dirname "${BASH_SOURCE[0]}")/started_processes.sh"
source "$(dirname "${BASH_SOURCE[0]}")/skip.sh"

need_display_tools ()
{
    local tool
    for tool in Xvfb matchbox-window-manager "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip_test "$tool is not installed"
    done
}

start_private_display ()
{
    # A window manager that cannot open a display its server has just said it holds
    # (seen once under heavy load) gets a new server on another number, twice at most.
    local attempt
    for attempt in 1 2 3; do
        start_private_xvfb
        start_window_manager && return 0
        echo "the window manager could not open $DISPLAY (attempt $attempt); server log:"
        cat "$work/xvfb.log" "$work/wm.log"
        kill -0 "$private_xvfb" 2>/dev/null || echo "(the server is no longer running)"
        # Only these two: the caller may have started processes of its own.
        kill -KILL "$private_wm" "$private_xvfb" 2>/dev/null
        wait "$private_wm" "$private_xvfb" 2>/dev/null
        local kept=() pid
        for pid in "${started_pids[@]}"; do
            [[ "$pid" == "$private_wm" || "$pid" == "$private_xvfb" ]] || kept+=("$pid")
        done
        started_pids=("${kept[@]}")
    done
    echo "FAIL: no window manager could open a private display"
    exit 1
}

# start_private_xvfb: a server on a free number; sets DISPLAY and private_xvfb.
start_private_xvfb ()
{
    # The server itself says when it holds the number and is ready (-displayfd writes
    # the number once it accepts connections); a number that another server holds
    # makes it exit instead, and another one is tried. The numbers are random, far
    # from :0 (where JUCE programs look when DISPLAY is unset) and from the low numbers
    # people and xvfb-run use, so that two runs at the same moment rarely even try the
    # same one.
    local display="" n xvfb deadline=$((SECONDS + 20))
    for _ in $(seq 1 30); do
        ((SECONDS < deadline)) || break
        n=$((1000 + (RANDOM * 32768 + RANDOM) % 20000))
        [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
        : >"$work/displayfd"
        Xvfb ":$n" -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
        xvfb=$!
        for _ in $(seq 1 150); do
            if [[ "$(cat "$work/displayfd")" == "$n" ]]; then
                display=":$n"
                break
            fi
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.1
        done
        if [[ -n "$display" ]]; then
            started_pids+=("$xvfb")
            private_xvfb="$xvfb"
            break
        fi
        kill -KILL "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    done
    if [[ -z "$display" ]]; then
        cat "$work/xvfb.log"
        skip_test "Xvfb did not start"
    fi
    export DISPLAY="$display"
    unset WAYLAND_DISPLAY KDE_FULL_SESSION
    echo "display $DISPLAY"
}

# start_window_manager: the window manager on DISPLAY, ready; fails when it exits first.
start_window_manager ()
{
    matchbox-window-manager -use_titlebar no >"$work/wm.log" 2>&1 &
    local wm=$!
    started_pids+=("$wm")
    private_wm="$wm"
    # The window manager is ready once it has announced itself and the hints it supports
    # on the root window (without xprop, a second's grace instead). A program that starts
    # earlier finds the hints' atoms missing, and JUCE then sets a property on atom 0,
    # which Xlib answers with BadAtom and the end of the program.
    if command -v xprop >/dev/null 2>&1; then
        local wm_deadline=$((SECONDS + 60))
        while ((SECONDS < wm_deadline)); do
            if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
                && xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_WM_STATE'; then
                return 0
            fi
            kill -0 "$wm" 2>/dev/null || return 1
            sleep 0.05
        done
        echo "FAIL: the window manager did not announce itself within a minute"
        cat "$work/wm.log"
        exit 1
    else
        sleep 1
        kill -0 "$wm" 2>/dev/null
    fi
}
