#!/usr/bin/env bash
# Pictures of every window in docs/screenshots, taken on a virtual X display (Xvfb) as a user would
# see them: scripts/screenshots.sh [BUILD_DIR] (default build/plain, built here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
bash scripts/packages.sh test
if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK47105_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" --target k47105_screens >/dev/null
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/k47105_screens" --out docs/screenshots
