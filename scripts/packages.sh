#!/usr/bin/env bash
# Installs the Debian packages that are missing; does nothing when all are there.
#   scripts/packages.sh demo   what building and running the programs needs (the demo)
#   scripts/packages.sh test   the same and what the tests add (PostgreSQL server, GoogleTest, ODBC drivers, ...)
#   scripts/packages.sh demo|test --list   prints the list, installs nothing
set -euo pipefail

# Build and run: compilers, Qt with its SQLite, PostgreSQL and ODBC drivers, the libraries the
# programs link, the sqlite3 shell the demo shows its results with, and the icons and a font the
# windows need on a server without a desktop.
DEMO_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libpq-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc unixodbc unixodbc-dev
  libpugixml-dev libzip-dev zipcmp zipmerge ziptool libssl-dev sqlite3 libsqlite3-dev libmimalloc-dev
  adwaita-icon-theme fonts-dejavu-core
)
# The tests add a PostgreSQL cluster, GoogleTest, ODBC drivers to test the ODBC client with, and
# the tools the format check and the timing tests use, and a virtual display for the screenshots
# (xvfb-run needs xauth, which xvfb only recommends).
TEST_PACKAGES=(
  "${DEMO_PACKAGES[@]}"
  clang-format libgtest-dev odbc-postgresql libsqliteodbc
  postgresql postgresql-client postgresql-contrib dbus time xvfb xauth
)

case "${1:-test}" in
  demo) wanted=("${DEMO_PACKAGES[@]}") purpose="the demo" ;;
  test) wanted=("${TEST_PACKAGES[@]}") purpose="the build and the tests" ;;
  *) echo "usage: $0 demo|test [--list]" >&2; exit 2 ;;
esac
if [[ ${2:-} == --list ]]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
((${#missing[@]})) || exit 0

echo "Installing ${#missing[@]} Debian packages for $purpose (a few minutes the first time): ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp /tmp/k47105-packages.XXXXXX.log)
# Another apt or dpkg may hold the locks (an unattended upgrade, say): wait up to ten minutes for
# them. apt-get install waits by itself; apt-get update fails at once, so it is tried again.
update_lists() {
  local waited=0 output
  until output=$($SUDO apt-get update -qq 2>&1); do
    if [[ $output != *"Could not get lock"* ]] || ((waited >= 600)); then
      echo "$output"
      return 1
    fi
    sleep 5
    waited=$((waited + 5))
  done
  echo "$output"
}
if ! { update_lists &&
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "Installing the packages failed; the whole output is in $log" >&2
  exit 1
fi
rm -f "$log"
