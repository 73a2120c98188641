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

# A private folder (HOME, XDG folders, documents and TMPDIR point into it): the
# application's settings stay away from the user's own and from other runs.
source "$(dirname "${BASH_SOURCE[0]}")/../support/private_folder.sh"
private_folder editor-window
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
    remove_private_folder
}
trap cleanup EXIT

# A display of our own. The server itself says when it holds the number and is
# ready (-displayfd writes the number once it accepts connections); a number that
# another server holds makes it exit instead, and the next one is tried. The
# numbers start at a random point far from :0 (where JUCE programs look when
# DISPLAY is unset) and from the low numbers people and xvfb-run use.
display=""
first=$((1000 + (RANDOM * 32768 + RANDOM) % 20000))
deadline=$((SECONDS + 20))
for n in $(seq "$first" $((first + 30))); do
    ((SECONDS < deadline)) || break
    : > "$work/displayfd"
    Xvfb ":$n" -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> "$work/displayfd" > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 1 150); do
        if [[ "$(cat "$work/displayfd")" == "$n" ]]; then
            display=":$n"
            break
        fi
        kill -0 "$xvfb" 2> /dev/null || break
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
