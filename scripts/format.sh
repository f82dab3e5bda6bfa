#!/usr/bin/env bash
# Formats every source file of src/, tests/ and bench/ with the repository's .clang-format; with --check,
# changes nothing and fails when a file differs from its formatted form.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[[ "${1:-}" == "--check" ]] && mode=(--dry-run -Werror)
find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 clang-format "${mode[@]}"
