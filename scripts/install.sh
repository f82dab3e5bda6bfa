#!/usr/bin/env bash
# Installs the built application for the current user (run scripts/build.sh first) so that it appears in the
# desktop's application menu with its icon, as a copy in a folder the user can write to, which self-update
# can therefore replace. With --uninstall, removes what it installed again; reports and settings stay.
#
#   scripts/install.sh [--uninstall]
#
# The bundle goes to ~/.local/opt/Tonwick.app, with real copies of its helpers as a release carries them (the
# build tree links them to the system's programs); the desktop entry org.larkmoor.tonwick.desktop goes to
# DATA/applications and the icon to DATA/icons/hicolor/scalable/apps, where DATA is $XDG_DATA_HOME or, when
# that is unset or not absolute, ~/.local/share. BUILD_DIR names another build folder than build/.
set -euo pipefail

usage() {
    echo "usage: scripts/install.sh [--uninstall]" >&2
    exit 2
}

uninstall=false
case $# in
0) ;;
1) [[ "$1" == "--uninstall" ]] || usage; uninstall=true ;;
*) usage ;;
esac

[[ "${HOME:-}" == /* ]] || { echo "HOME is not an absolute path" >&2; exit 1; }
data_home=${XDG_DATA_HOME:-}
[[ "$data_home" == /* ]] || data_home="$HOME/.local/share"
id=org.larkmoor.tonwick
opt="$HOME/.local/opt"
target="$opt/Tonwick.app"
entry="$data_home/applications/$id.desktop"
icon="$data_home/icons/hicolor/scalable/apps/$id.svg"

# Removes `folder` and the folders above it while they are empty, up to but not including `top`.
remove_empty_folders() {
    local folder=$1 top=$2
    while [[ "$folder" == "$top"/* ]] && rmdir -- "$folder" 2>/dev/null; do
        folder=$(dirname -- "$folder")
    done
}

if $uninstall; then
    rm -rf -- "$target"
    rm -f -- "$entry" "$icon"
    remove_empty_folders "$opt" "$HOME/.local"
    remove_empty_folders "$(dirname -- "$entry")" "$data_home"
    remove_empty_folders "$(dirname -- "$icon")" "$data_home"
    echo "removed $target, $entry and $icon"
    exit 0
fi

cd "$(dirname "$0")/.."
build_dir=$(realpath -- "${BUILD_DIR:-build}")
bundle="$build_dir/Tonwick.app"
program="$target/Contents/MacOS/Tonwick"
[[ -x "$bundle/Contents/MacOS/Tonwick" ]] || { echo "no built bundle in $build_dir: run scripts/build.sh" >&2; exit 1; }
[[ "$program" != *[[:cntrl:]]* ]] || { echo "cannot name $program in a desktop entry" >&2; exit 1; }

# The program as the one argument of Exec: in double quotes with ", `, $ and \ escaped, then every "\"
# doubled as in any text value of the entry, and "%" doubled as Exec's field codes ask.
exec_argument() {
    local value=$1
    value=${value//\\/\\\\}
    value=${value//\"/\\\"}
    value=${value//\`/\\\`}
    value=${value//\$/\\\$}
    value=${value//\\/\\\\}
    value=${value//%/%%}
    printf '"%s"' "$value"
}

mkdir -p -- "$opt" "$(dirname -- "$entry")" "$(dirname -- "$icon")"
staging=$(mktemp -d "$opt/.Tonwick.app.install.XXXXXX")
trap 'rm -rf -- "$staging"' EXIT

cp -a -- "$bundle" "$staging/Tonwick.app"
rm -rf -- "$staging/Tonwick.app/Contents/_CodeSignature"
scripts/copy-helper-programs.sh "$staging/Tonwick.app"

cat >"$staging/$id.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Tonwick
Exec=$(exec_argument "$program")
Icon=$id
Terminal=false
Categories=AudioVideo;Audio;
StartupWMClass=Tonwick
EOF

# An earlier copy is swapped out by renames on the same file system, so that a running copy keeps its files,
# and put back when the new one cannot take its place.
if [[ -e "$target" || -L "$target" ]]; then
    mv -- "$target" "$staging/previous"
fi
if ! mv -- "$staging/Tonwick.app" "$target"; then
    [[ ! -e "$staging/previous" ]] || mv -- "$staging/previous" "$target"
    echo "cannot install $target" >&2
    exit 1
fi
install -m 0644 -- src/interface/common/application/$id.svg "$icon"
mv -f -- "$staging/$id.desktop" "$entry"
chmod 0644 -- "$entry"
# Icon caches notice a new icon by the theme folder's time.
touch -- "$data_home/icons/hicolor"
echo "installed $target, $entry and $icon"
