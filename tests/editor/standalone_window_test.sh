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

# A private folder (HOME, XDG folders, documents and TMPDIR point into it): the
# application's settings stay away from the user's own and from other runs.
support="$(dirname "${BASH_SOURCE[0]}")/../support"
source "$support/private_folder.sh"
source "$support/private_display.sh"
need_display_tools xwininfo import identify

private_folder editor-window
cleanup()
{
    # Stop only what this script started, newest first, then remove its files.
    stop_started_processes
    remove_private_folder
}
trap cleanup EXIT

start_private_display

"$standalone" > "$work/app.log" 2>&1 &
app=$!
started_pids+=("$app")

mapped=0
for _ in $(seq 1 250); do
    if ! kill -0 "$app" 2> /dev/null; then
        echo "FAIL: the Standalone exited early"
        cat "$work/app.log"
        exit 1
    fi
    if xwininfo -root -tree 2> /dev/null | grep '"TAVU DUVE"' > /dev/null; then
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
