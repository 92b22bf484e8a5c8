#!/usr/bin/env bash
# Builds the Debian packages build/package/k47105_<version>-<build>_amd64.deb (the service and
# k47105cli) and k47105-gui_<version>-<build>_amd64.deb (the windows) and checks them with lintian
# (no errors allowed). Installs what it needs: the build's packages and the packaging tools.
#   scripts/package.sh          prints the two packages' paths as its last two lines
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
  # Waits for another apt or dpkg that holds the lock (an unattended upgrade, say).
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

export CCACHE_DIR=${CCACHE_DIR:-$root/.cache/ccache}
build="$root/build/package"
# Debian's compiler and linker hardening, as a package built by dpkg-buildpackage would have.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DK47105_BUILD_TESTS=OFF -DK47105_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DK47105_MAN_PAGES=ON \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/k47105_*.deb "$build"/k47105-gui_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/k47105_*.deb "$build"/k47105-gui_*.deb)

echo "== lintian =="
lintian --fail-on error "${debs[@]}" || {
  echo "lintian found errors in ${debs[*]}" >&2
  exit 1
}
printf '%s\n' "${debs[@]}"
