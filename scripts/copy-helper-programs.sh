#!/usr/bin/env bash
# Replaces each link in BUNDLE/Contents/Helpers with a copy of the program it links to: the build tree links
# the helpers to the system's programs, an installed copy or a release carries the programs themselves.
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: scripts/copy-helper-programs.sh BUNDLE" >&2; exit 2; }
while IFS= read -r -d '' link; do
    program=$(readlink -f -- "$link")
    cp -p -- "$program" "$link.copy"
    mv -f -- "$link.copy" "$link"
done < <(find "$1/Contents/Helpers" -type l -print0)
