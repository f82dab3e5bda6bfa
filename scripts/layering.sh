#!/usr/bin/env bash
# Fails when a file of src/ includes from a folder that comes later in the layer order: platform ← analysis
# ← reports ← cd, publishing ← library ← interface ← app; update (with selfupdater) on platform only;
# cddafs on nothing of ours. Inside interface, common/ comes first, the catalogue window and TonwickApp last.
set -euo pipefail
cd "$(dirname "$0")/../src"

below_library="platform analysis reports cd publishing library"
below_interface="$below_library update update/selfupdater interface/common"
# The groups a file of each group may include; a file belongs to the longest group its path starts with.
declare -A may_include=(
    [platform]="platform"
    [analysis]="platform analysis"
    [reports]="platform analysis reports"
    [cd]="platform analysis reports cd"
    [publishing]="platform analysis reports publishing"
    [library]="$below_library"
    [update/selfupdater]="platform update/selfupdater"
    [update]="platform update update/selfupdater"
    [interface/common]="$below_interface"
    [interface]="$below_interface interface"
    [interface/catalogue]="$below_interface interface interface/catalogue"
    [interface/TonwickApp]="$below_interface interface interface/catalogue interface/TonwickApp"
    [app]="$below_interface interface interface/catalogue interface/TonwickApp app"
    [cddafs]="cddafs"
)

group=""
group_of() { # path → $group, empty when the path is in no group
    group=""
    local candidate
    for candidate in "${!may_include[@]}"; do
        if [[ $1 == "$candidate"/* || $1 == "$candidate".* ]] && ((${#candidate} > ${#group})); then
            group=$candidate
        fi
    done
}

status=0
while IFS= read -r -d '' file; do
    group_of "$file"
    [[ -n $group ]] || { echo "$file: in no layer"; status=1; continue; }
    own=$group
    while IFS= read -r included; do
        group_of "$included"
        [[ -z $group || " ${may_include[$own]} " == *" $group "* ]] && continue
        echo "src/$file includes \"$included\": $group comes after $own in the layer order"
        status=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0' | sort -z)
exit "$status"
