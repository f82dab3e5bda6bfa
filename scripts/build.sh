#!/usr/bin/env bash
# Configures and builds the project into build/ (BUILD_DIR: another folder; JOBS: parallel compile jobs;
# WARNINGS_AS_ERRORS=ON: fail on any compiler warning). Arguments go to the configuring cmake, e.g.
# -DTONWICK_SANITIZE=ON or -DBUILD_TESTING=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR="${WARNINGS_AS_ERRORS:-OFF}" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
