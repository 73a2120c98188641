#!/usr/bin/env bash
# usage: isolated.sh COMMAND [ARGS...]
# Runs COMMAND in a private folder of its own (HOME, XDG folders, documents and
# TMPDIR included; see private_folder.sh), as its working folder, and removes the
# folder afterwards. The exit status is the command's.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/private_folder.sh"
private_folder "$(basename "$1")"
trap remove_private_folder EXIT
mkdir -p "$work/run"
cd "$work/run" || exit 1
"$@"
