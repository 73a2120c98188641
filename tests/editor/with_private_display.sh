#!/usr/bin/env bash
# Runs a program on an Xvfb display of its own with a window manager, in a private
# folder (HOME, XDG folders, documents and TMPDIR point into it), and returns the
# program's exit code.
# Exit 77 = skipped (Xvfb or the window manager is not installed, or Xvfb would not start).
# Usage: with_private_display.sh <program> [arguments...]
set -u

if (($# < 1)); then
    echo "usage: with_private_display.sh <program> [arguments...]"
    exit 2
fi

support="$(dirname "${BASH_SOURCE[0]}")/../support"
source "$support/private_folder.sh"
source "$support/private_display.sh"
need_display_tools

private_folder display
cleanup()
{
    # Stop only what this script started, newest first, then remove its files.
    stop_started_processes
    remove_private_folder
}
trap cleanup EXIT
trap 'exit 143' TERM INT

start_private_display

"$@" &
program=$!
started_pids+=("$program")
wait "$program"
status=$?
unset 'started_pids[${#started_pids[@]}-1]' # reaped: its number may belong to another process now
exit "$status"
