#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and starts it. Without a display the
# program runs under Xvfb, a screenshot of its first screen is saved, and the program is closed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
program="$root/build/release/bin/pellacorda_desktop"

if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

shots="$root/screenshots"
mkdir -p "$shots"
shot="$shots/first-screen.png"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager, so the window opens maximised with its title bar as on a desktop.
openbox >/dev/null 2>&1 &
wm_pid=$!
trap 'kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
sleep 0.5

"$program" "$@" &
program_pid=$!
sleep "${PELLACORDA_SCREENSHOT_DELAY:-4}"
if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid" || status=$?
    echo "The program ended before its first screen (exit code ${status:-0})." >&2
    exit "${status:-1}"
fi
import -window root "$shot"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
echo "Screenshot of the first screen: $shot"
