#!/usr/bin/env bash
# Builds the programs and starts k47105 in a fresh home, then shows what it wrote.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/packages.sh
export CCACHE_DIR=${CCACHE_DIR:-$root/.cache/ccache}

build="$root/build/plain"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target k47105 k47105cli

home=$(mktemp -d /tmp/k47105-demo.XXXXXX)
echo "== fresh home: $home"
"$build/src/k47105cli" --home "$home" config set OPTIONS\\LOG_VERBOSITY 2 >/dev/null
K47105_HOME="$home" "$build/src/k47105" NTSERVICE || echo "(k47105 ended with exit code $?)"
echo "== configuration file: $home/k47105.xml ($(grep -c '<' "$home/k47105.xml") lines)"
head -n 12 "$home/k47105.xml"
echo "..."
echo "== handle file: $(cat "$home/k47105.log_handle")"
log=$(tr -d '\r' <"$home/k47105.log_handle")
echo "== log: $log"
tr -d '\r' <"$log" | head -n 40
