#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test; arguments go to ctest. Tests
# labelled "keyring" run against a private Secret Service (scripts/keyring-session.sh), the others as they are.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
WARNINGS_AS_ERRORS=ON scripts/build.sh
build_dir=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
run_tests=(ctest --test-dir "$build_dir" --output-on-failure -j "${JOBS:-$(nproc)}")
selects_tests() {
    local listing
    listing=$("${run_tests[@]}" -N "$@")
    [[ $listing != *"Total Tests: 0"* ]]
}
status=0
if selects_tests -LE keyring "$@"; then
    "${run_tests[@]}" -LE keyring "$@" || status=$?
fi
if selects_tests -L keyring "$@"; then
    scripts/keyring-session.sh "${run_tests[@]}" -L keyring "$@" || status=$?
fi
exit "$status"
