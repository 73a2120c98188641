#!/usr/bin/env bash
# Opens the Standalone application's real window on a private Xvfb display with a
# window manager, takes a screenshot of the screen and checks that the panel is
# drawn (the picture is far from uniform). Exit 77 = skipped (no Xvfb or tools).
# Usage: standalone_window_test.sh <path of the TAVU DUVE Standalone binary>
set -u

standalone="${1:-}"
if [[ -z "$standalone" || ! -x "$standalone" ]]; then
    echo "FAIL: no Standalone binary at '$standalone'"
    exit 1
fi

for tool in Xvfb matchbox-window-manager xwininfo import identify; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work="$(mktemp -d)"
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

# Keep the application's settings away from the user's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

# A display number of our own, well away from :0 (which JUCE programs use when
# DISPLAY is unset) and from xvfb-run's :99. A number another server holds makes
# Xvfb exit at once; then the next one is tried.
display=""
first=$((120 + $$ % 400))
deadline=$((SECONDS + 10))
for n in $(seq "$first" $((first + 40))); do
    ((SECONDS < deadline)) || break
    [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 1 100); do
        kill -0 "$xvfb" 2> /dev/null || break
        if [[ -e "/tmp/.X11-unix/X$n" ]] && DISPLAY=":$n" xwininfo -root > /dev/null 2>&1; then
            display=":$n"
            break
        fi
        sleep 0.1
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
echo "display $DISPLAY"

matchbox-window-manager -use_titlebar no > "$work/wm.log" 2>&1 &
pids+=($!)
sleep 1

"$standalone" > "$work/app.log" 2>&1 &
app=$!
pids+=("$app")

mapped=0
for _ in $(seq 1 250); do
    if ! kill -0 "$app" 2> /dev/null; then
        echo "FAIL: the Standalone exited early"
        cat "$work/app.log"
        exit 1
    fi
    if xwininfo -root -tree 2> /dev/null | grep -q '"TAVU DUVE"'; then
        mapped=1
        break
    fi
    sleep 0.1
done
if [[ "$mapped" != 1 ]]; then
    echo "FAIL: no window named TAVU DUVE within 25 s"
    xwininfo -root -tree 2> /dev/null | head -40
    cat "$work/app.log"
    exit 1
fi

# Screenshots until the panel shows (a busy machine may take a while to paint the first frame).
colours=0
for _ in $(seq 1 15); do
    sleep 1
    if ! import -window root "$work/screen.png" 2> "$work/import.log"; then
        echo "FAIL: could not take a screenshot"
        cat "$work/import.log"
        exit 1
    fi
    colours="$(identify -format '%k' "$work/screen.png" 2> /dev/null || echo 0)"
    [[ "$colours" =~ ^[0-9]+$ ]] || colours=0
    ((colours >= 200)) && break
done
echo "screenshot colours: $colours"
if [[ -n "${TAVU_SCREENSHOT:-}" ]]; then
    cp "$work/screen.png" "$TAVU_SCREENSHOT"
fi
if ((colours < 200)); then
    echo "FAIL: the screenshot is nearly uniform; the panel was not drawn"
    exit 1
fi

echo "PASS"
exit 0
