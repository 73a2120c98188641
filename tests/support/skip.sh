# shellcheck shell=bash
# Sourced by the test scripts that may skip.
#
# skip_test MESSAGE... ends the script as skipped (exit 77, which CTest reports as
# "Not Run"). When CI is set it ends the script as failed instead: there
# tools/install-deps.sh has installed every program the tests use, so a program that
# is missing or a display that does not start is a fault of the machine or of the
# script, and a skip would hide every check the test makes.
skip_test ()
{
    if [[ -n "${CI:-}" ]]; then
        echo "FAIL: $* (CI is set: a test that cannot run there fails)"
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}
