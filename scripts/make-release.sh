#!/usr/bin/env bash
# Makes a release from the bundle the build assembles (run scripts/build.sh first): a copy of Tonwick.app with
# real copies of the helpers in place of the build tree's links, sealed for the team with tonwick-seal, packed
# with its links stored as links, and the feed record naming the archive's address and SHA-256 checksum.
#
#   scripts/make-release.sh --key KEY.pem --team TEAMID [--output FOLDER]
#
# KEY.pem is an Ed25519 private key (openssl genpkey -algorithm ed25519); TEAMID must be the build's
# developer team and the key's public key (tonwick-seal pubkey) among the build's trusted seal keys for it,
# or no installed copy would accept the release. FOLDER (default: BUILD_DIR/release) receives
# Tonwick-VERSION.zip, to be served at the record's "url", and latest.json, to be served as tonwick/latest.json
# below the release feed.
set -euo pipefail

usage() {
    echo "usage: scripts/make-release.sh --key KEY.pem --team TEAMID [--output FOLDER]" >&2
    exit 2
}

key="" team="" output=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --key) [[ $# -ge 2 ]] || usage; key=$2; shift 2 ;;
    --team) [[ $# -ge 2 ]] || usage; team=$2; shift 2 ;;
    --output) [[ $# -ge 2 ]] || usage; output=$2; shift 2 ;;
    *) usage ;;
    esac
done
[[ -n "$key" && -n "$team" ]] || usage
key=$(realpath -- "$key")
[[ -z "$output" ]] || output=$(realpath -m -- "$output")
cd "$(dirname "$0")/.."
build_dir=$(realpath -- "${BUILD_DIR:-build}")
output=${output:-$build_dir/release}

seal_tool="$build_dir/bin/tonwick-seal"
bundle="$build_dir/Tonwick.app"
[[ -x "$seal_tool" && -d "$bundle" ]] || { echo "no built bundle in $build_dir: run scripts/build.sh" >&2; exit 1; }

plist_string() {
    sed -n "/<key>$1<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p;}" "$bundle/Contents/Info.plist"
}
version=$(plist_string CFBundleShortVersionString)
[[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "unusable bundle version: '$version'" >&2; exit 1; }
build_setting() {
    sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"
}
download_host=$(build_setting TONWICK_DOWNLOAD_HOST)
[[ "$download_host" =~ ^[A-Za-z0-9.-]+$ ]] || { echo "unusable download host: '$download_host'" >&2; exit 1; }
build_team=$(build_setting TONWICK_DEVELOPER_TEAM_ID)
trusted_keys=$(build_setting TONWICK_TRUSTED_SEAL_KEYS)
[[ "$team" == "$build_team" ]] ||
    { echo "the team $team is not the build's developer team $build_team" >&2; exit 1; }
public_key=$("$seal_tool" pubkey --key "$key")
[[ ",$trusted_keys," == *",$team=$public_key,"* ]] ||
    { echo "the key's public key $public_key is not among the build's trusted seal keys for $team" >&2; exit 1; }

staging=$(mktemp -d)
trap 'rm -rf -- "$staging"' EXIT
cp -a -- "$bundle" "$staging/Tonwick.app"
release="$staging/Tonwick.app"
rm -rf -- "$release/Contents/_CodeSignature"

scripts/copy-helper-programs.sh "$release"
for helper in ffprobe ffmpeg tonwick-cddafs tonwick-exchange; do
    [[ -f "$release/Contents/Helpers/$helper" && -x "$release/Contents/Helpers/$helper" ]] ||
        { echo "the bundle lacks its helper $helper" >&2; exit 1; }
done
# The seal refuses anything its group or others may change.
chmod -R go-w -- "$release"

"$seal_tool" sign --key "$key" --team "$team" "$release"
trust=()
IFS=, read -r -a trusted <<<"$trusted_keys"
for entry in "${trusted[@]}"; do trust+=(--trust "$entry"); done
"$seal_tool" verify "${trust[@]}" "$release"

name="Tonwick-$version.zip"
(cd "$staging" && zip -q -r -y -X "$name" Tonwick.app)
checksum=$(sha256sum -- "$staging/$name" | cut -d ' ' -f 1)
mkdir -p -- "$output"
mv -f -- "$staging/$name" "$output/$name"
printf '{\n  "version": "%s",\n  "url": "https://%s/utilities/tonwick/%s/%s",\n  "sha256": "%s"\n}\n' \
    "$version" "$download_host" "$version" "$name" "$checksum" >"$output/latest.json"
echo "release $version: $output/$name and $output/latest.json"
