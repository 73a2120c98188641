#!/usr/bin/env bash
# Runs a program on an Xvfb display of its own with a window manager, with private
# HOME and XDG folders, and returns the program's exit code.
# Exit 77 = skipped (Xvfb or the window manager is not installed, or Xvfb would not start).
# Usage: with_private_display.sh <program> [arguments...]
set -u

if (($# < 1)); then
    echo "usage: with_private_display.sh <program> [arguments...]"
    exit 2
fi

for tool in Xvfb matchbox-window-manager; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tavu-display.XXXXXXXX")" || exit 1
pids=()

cleanup()
{
    # Stop only what this script started, newest first, then remove its files.
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        kill -TERM "${pids[i]}" 2> /dev/null
    done
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        for _ in $(seq 1 50); do
            kill -0 "${pids[i]}" 2> /dev/null || break
            sleep 0.1
        done
        kill -KILL "${pids[i]}" 2> /dev/null
        wait "${pids[i]}" 2> /dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A random display number well away from :0 (where JUCE programs without DISPLAY go)
# and from xvfb-run's :99. Xvfb takes the number's lock atomically, so a number that
# another server holds makes it exit at once and another number is tried; -displayfd
# tells when the server is ready.
display=""
for _ in $(seq 1 30); do
    n=$((200 + RANDOM % 3800))
    [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
    rm -f "$work/displayfd"
    Xvfb ":$n" -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> "$work/displayfd" > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 1 200); do
        if [[ -s "$work/displayfd" ]]; then
            display=":$(tr -d '[:space:]' < "$work/displayfd")"
            break
        fi
        kill -0 "$xvfb" 2> /dev/null || break
        sleep 0.05
    done
    if [[ -n "$display" ]]; then
        pids+=("$xvfb")
        break
    fi
    kill -KILL "$xvfb" 2> /dev/null
    wait "$xvfb" 2> /dev/null
done
if [[ -z "$display" ]]; then
    echo "SKIP: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 77
fi
export DISPLAY="$display"
unset WAYLAND_DISPLAY KDE_FULL_SESSION
echo "display $DISPLAY"

matchbox-window-manager -use_titlebar no > "$work/wm.log" 2>&1 &
pids+=($!)
sleep 0.5

"$@" &
program=$!
pids+=("$program")
wait "$program"
status=$?
unset 'pids[${#pids[@]}-1]' # reaped: its number may belong to another process now
exit "$status"
