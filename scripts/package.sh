#!/usr/bin/env bash
# Builds the Debian package build/package/k47105_<version>-<build>_amd64.deb and checks it with
# lintian (no errors allowed). Installs what it needs: the build's packages and the packaging tools.
#   scripts/package.sh          prints the package's path as its last line
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/packages.sh demo
# Packaging only, so the demo and the tests do without them: CPack's dependency search
# (dpkg-shlibdeps, file), fakeroot, the manual pages' scdoc, lintian.
tools=(dpkg-dev file fakeroot scdoc lintian)
missing=()
for tool in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$tool" 2>/dev/null | grep -q "install ok installed" || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "Installing the packaging tools: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

export CCACHE_DIR=${CCACHE_DIR:-$root/.cache/ccache}
build="$root/build/package"
# Debian's compiler and linker hardening, as a package built by dpkg-buildpackage would have.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DK47105_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DK47105_MAN_PAGES=ON \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/k47105_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/k47105_*.deb)

echo "== lintian =="
lintian --fail-on error "$deb" || {
  echo "lintian found errors in $deb" >&2
  exit 1
}
echo "$deb"
