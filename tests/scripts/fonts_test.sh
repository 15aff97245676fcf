#!/usr/bin/env bash
# The font set-up: without a reachable registry it fails and says what is missing and where the
# build reads the faces from; with the faces in place it never asks the registry.
set -uo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Port 9 on loopback: nothing listens there, so every request is refused at once.
export npm_config_registry="http://127.0.0.1:9/" npm_config_fetch_retries=0
"$script" "$work/fonts" 2>"$work/err" && fail "succeeded without a registry"
for expected in "@expo-google-fonts/poppins" "http://127.0.0.1:9/" "must be reachable" \
    "$work/fonts" "Poppins-Bold.ttf"; do
    grep -qF -- "$expected" "$work/err" || fail "no \"$expected\" in: $(cat "$work/err")"
done

mkdir -p "$work/present"
for name in Poppins-Regular Poppins-Medium Poppins-SemiBold Poppins-Bold; do
    echo face >"$work/present/$name.ttf"
done
echo licence >"$work/present/OFL.txt"
"$script" "$work/present" || fail "asked the registry although the faces are in place"
echo "ok"
