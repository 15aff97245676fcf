#!/usr/bin/env bash
# Puts the Poppins faces the themes use, with their licence, into a folder the build reads
# (build/fonts unless a folder is given). They come from the npm release of the Google Fonts
# family (SIL Open Font License 1.1); the package is pinned and checked against its digest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:-$root/build/fonts}"

package="@expo-google-fonts/poppins"
version="0.4.1"
integrity="sha512-LiX5oEryJqDt3UmWwr4oqf11hGMz/JEffkkNcZ3UtGwyoMFzXmBmTwcrAWrEttxypxmLNmPykDg+CY2VjKve9A=="
# Package folder and file stem of each face in use -> the name it has in the resources.
faces=(
    "400Regular/Poppins_400Regular:Poppins-Regular"
    "500Medium/Poppins_500Medium:Poppins-Medium"
    "600SemiBold/Poppins_600SemiBold:Poppins-SemiBold"
    "700Bold/Poppins_700Bold:Poppins-Bold"
)

complete=1
for face in "${faces[@]}"; do
    [ -s "$dest/${face#*:}.ttf" ] || complete=0
done
[ -s "$dest/OFL.txt" ] || complete=0
[ "$complete" -eq 1 ] && exit 0

if ! command -v npm >/dev/null 2>&1; then
    echo "npm is needed to fetch the Poppins fonts (install the Debian package npm)." >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && npm pack --loglevel=error "$package@$version" >/dev/null 2>"$work/npm.log"); then
    registry="$(npm config get registry 2>/dev/null || true)"
    {
        echo "Could not fetch the fonts $package@$version from the npm registry ${registry:-(unknown)}."
        grep -m 2 -E 'error (code|FetchError)' "$work/npm.log" | sed 's/^/  /' || true
        echo "The npm registry must be reachable, or the faces must already be in the folder the build"
        echo "reads them from: $dest"
        echo "($(for face in "${faces[@]}"; do printf '%s.ttf, ' "${face#*:}"; done)OFL.txt)."
    } >&2
    exit 1
fi
tarball="$(ls "$work"/*.tgz)"
actual="sha512-$(node -e 'const c=require("crypto"),f=require("fs");
process.stdout.write(c.createHash("sha512").update(f.readFileSync(process.argv[1])).digest("base64"))' "$tarball")"
if [ "$actual" != "$integrity" ]; then
    echo "The downloaded $package@$version does not match its pinned digest." >&2
    exit 1
fi

tar -xzf "$tarball" -C "$work"
mkdir -p "$dest"
# Each file is written beside its place and renamed, so an interrupted run leaves no half font.
install_file() {
    cp "$1" "$dest/.$2.partial"
    mv -f "$dest/.$2.partial" "$dest/$2"
}
for face in "${faces[@]}"; do
    install_file "$work/package/${face%%:*}.ttf" "${face#*:}.ttf"
done
install_file "$work/package/LICENSE_FONT" OFL.txt
echo "Poppins $version fonts in $dest"
