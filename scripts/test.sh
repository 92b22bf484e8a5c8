#!/usr/bin/env bash
# Builds everything and runs every test twice: once plainly, once under ASan + UBSan.
# Installs what it needs and runs its own PostgreSQL cluster, stopped whatever happens.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/packages.sh test

export CCACHE_DIR=${CCACHE_DIR:-$root/.cache/ccache}
jobs=$(nproc)

pgdir=$(mktemp -d /tmp/k47105-pg.XXXXXX)
chmod 755 "$pgdir"
cleanup() { bash "$root/scripts/postgres.sh" stop "$pgdir/cluster"; rm -rf "$pgdir"; }
trap cleanup EXIT
export K47105_TEST_PG=$(bash scripts/postgres.sh start "$pgdir/cluster" 55439)
echo "PostgreSQL for the tests: $K47105_TEST_PG"

run_suite() {
  local name=$1; shift
  local dir="$root/build/$name"
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== plain build =="
run_suite plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK47105_BUILD_TESTS=ON
echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DK47105_SANITIZE=ON -DK47105_BUILD_TESTS=ON
