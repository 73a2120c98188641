# Sourced by the test scripts: the shell side of PrivateFolder.h.
#
# private_folder NAME makes a folder that belongs to this script alone, created
# atomically by mktemp -d under the temporary folder (the process id and a random
# part in its name), sets $work to it and points HOME, the XDG folders, the
# documents folder and TMPDIR into it, so that nothing the script starts reads or
# writes the user's settings or documents or the shared temporary folder, and two
# runs at the same moment never meet. GSETTINGS_BACKEND=memory keeps the
# desktop's settings out, read and write. Without DISPLAY, DISPLAY names no server
# (programs would otherwise try ":0", which may be another test's Xvfb). LC_ALL=C
# makes the numbers the script reads and writes the same under any user's locale.
# JACK clients (the Standalone looks for JACK devices) look for a server of a name
# no server has, not the user's (tests/host/jack_server.sh names the one a test starts).
#
# remove_private_folder removes it again, only in the shell that made it (a
# subshell running the same trap leaves it alone). TAVU_KEEP_WORK=1 keeps it.

private_folder ()
{
    local base="${TMPDIR:-/tmp}"
    [[ "$base" == /* ]] || base=/tmp
    work="$(mktemp -d "${base%/}/tavu-$1-$$.XXXXXX")" || { echo "FAIL: cannot create a private folder in $base"; exit 1; }
    private_folder_owner="$BASHPID"

    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
    export XDG_CACHE_HOME="$HOME/.cache" XDG_DOCUMENTS_DIR="$HOME/Documents" XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_DOCUMENTS_DIR" \
        "$XDG_RUNTIME_DIR" "$work/tmp"
    chmod 700 "$XDG_RUNTIME_DIR"
    # JUCE reads the documents folder from this file (falling back to ~/Documents).
    printf 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
    export TMPDIR="$work/tmp"
    # Desktop settings (JUCE asks gsettings for the theme and scale): defaults, and
    # nothing written, even by a gsettings still running after we have gone.
    export GSETTINGS_BACKEND=memory
    [ -n "${DISPLAY:-}" ] || export DISPLAY="$work/no-display"
    # The user's locale stays out as well: the scripts' awk, sort and printf read and
    # write numbers in it (mawk under de_DE reads a field "0.5" as 0 and prints 0.5 as
    # "0,5"), and so do the programs they start.
    export LC_ALL=C
    export JACK_DEFAULT_SERVER="tavu-none-${work##*/}"
}

remove_private_folder ()
{
    [ -n "${work:-}" ] && [ "${private_folder_owner:-}" = "$BASHPID" ] || return 0
    if [ -n "${TAVU_KEEP_WORK:-}" ]; then
        echo "kept $work"
    else
        rm -rf "$work"
    fi
}
