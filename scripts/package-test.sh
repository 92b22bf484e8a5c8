#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root and uses it there: the install test run
# before a release (a few minutes; not part of scripts/test.sh). As root, with network access:
#   scripts/package-test.sh
# Builds the package (scripts/package.sh, lintian included), makes a minimal Debian 12 root with
# debootstrap in build/package-root (the downloaded base is kept in build/package-base.tar and
# reused), then inside it: apt-get install ./k47105_....deb, the demo and an import as the user
# k47105, systemd-analyze verify and security of the installed unit, a reinstall that keeps the
# configuration, and a purge after which nothing of the package is left.
# K47105_DEBIAN_MIRROR chooses the mirror (default http://deb.debian.org/debian).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [[ $(id -u) -ne 0 ]]; then
  echo "scripts/package-test.sh needs root (debootstrap, chroot, mounts): sudo $0" >&2
  exit 2
fi
started=$SECONDS
mirror=${K47105_DEBIAN_MIRROR:-http://deb.debian.org/debian}

bash scripts/package.sh
deb=$(ls "$root"/build/package/k47105_*.deb)
if ! command -v debootstrap >/dev/null; then
  echo "Installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

chroot_dir="$root/build/package-root"
base="$root/build/package-base.tar"
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

rm -rf "$chroot_dir"
mkdir -p "$chroot_dir"
if [[ ! -f $base ]]; then
  echo "== debootstrap (minbase, bookworm) from $mirror =="
  debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" >"$root/build/debootstrap.log" 2>&1 || {
    tail -n 20 "$root/build/debootstrap.log" >&2
    exit 1
  }
  tar -C "$chroot_dir" -cf "$base" .
else
  echo "== a clean Debian 12 root from $base =="
  tar -C "$chroot_dir" -xf "$base"
fi
for fs in proc dev dev/pts sys; do
  mount --bind "/$fs" "$chroot_dir/$fs"
  mounts+=("$chroot_dir/$fs")
done
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
cp "$deb" "$chroot_dir/tmp/"
package=/tmp/$(basename "$deb")

in_root() { chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
as_service_user() { in_root runuser -u k47105 -- "$@"; }
check() {
  if ! eval "$1"; then
    echo "FAILED: $2" >&2
    exit 1
  fi
  echo "ok: $2"
}
# Every file of the root but the package manager's own records, caches and logs, and /run (a tmpfs
# on a running system).
file_list() {
  (cd "$chroot_dir" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp \
    -o -path ./run -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/apt -o -path ./var/lib/dpkg \) \
    -prune \
    -o -print | sort)
}

echo "== the package's dependencies =="
in_root apt-get update -qq
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
in_root apt-get satisfy -y -qq "$depends, $recommends" >/dev/null
file_list >"$root/build/package-root.before"

echo "== apt-get install ./$(basename "$deb") =="
in_root apt-get install -y -qq "$package" >/dev/null
check 'in_root getent passwd k47105 >/dev/null' "the system user k47105 exists"
check '[[ $(in_root stat -c "%a %U %G" /var/lib/k47105) == "750 k47105 k47105" ]]' \
  "/var/lib/k47105 is 0750 k47105:k47105"
check '[[ $(in_root stat -c "%a %U %s" /etc/k47105/tidewell-password) == "600 root 0" ]]' \
  "/etc/k47105/tidewell-password is an empty 0600 file of root's"
check 'in_root k47105 --version >/dev/null && in_root k47105cli --version >/dev/null' "both programs start"
check 'in_root test -f /usr/share/man/man8/k47105.8.gz -a -f /usr/share/man/man1/k47105cli.1.gz' \
  "the manual pages are installed"

echo "== demo and import as k47105 =="
demo=$(as_service_user k47105cli --home /var/lib/k47105 demo)
echo "$demo" | tail -n 3
import_line=$(echo "$demo" | grep -A1 '^Import the results with:' | tail -n 1)
check '[[ $import_line == *"/usr/bin/k47105cli --home \"/var/lib/k47105\" import --from "* ]]' \
  "the demo prints the import command"
import_output=$(in_root runuser -u k47105 -- sh -c "$import_line" 2>/dev/null) || {
  echo "$import_output" | tail -n 20 >&2
  echo "FAILED: the import" >&2
  exit 1
}
echo "$import_output" | tail -n 3
check 'echo "$import_output" | grep -q "Import was successful."' "the import succeeds"
check '[[ $(in_root stat -c "%a %U" /var/lib/k47105/k47105.xml) == "600 k47105" ]]' \
  "the configuration is k47105's, 0600"

echo "== the installed unit =="
# --man=no: the root has no man-db to look up the unit's Documentation= pages with.
verify=$(in_root systemd-analyze verify --man=no /lib/systemd/system/k47105.service 2>&1 || echo "exit code $?")
check '[[ -z $verify ]]' "systemd-analyze verify accepts /lib/systemd/system/k47105.service"
[[ -z $verify ]] || echo "$verify" >&2
exposure=$(in_root systemd-analyze security --offline=true /lib/systemd/system/k47105.service | tail -n 1)
echo "$exposure"
check '[[ $exposure =~ :\ ([0-9.]+) ]] && awk -v e="${BASH_REMATCH[1]}" "BEGIN { exit !(e <= 3.0) }"' \
  "systemd-analyze security rates the unit 3.0 or better"

echo "== reinstall keeps the configuration =="
as_service_user k47105cli --home /var/lib/k47105 config set 'OPTIONS\LOG_VERBOSITY' 7 >/dev/null
in_root apt-get install -y -qq --reinstall "$package" >/dev/null
check '[[ $(as_service_user k47105cli --home /var/lib/k47105 config get "OPTIONS\LOG_VERBOSITY") == 7 ]]' \
  "a reinstall keeps the configuration"

echo "== remove keeps the data, purge removes it =="
in_root apt-get remove -y -qq k47105 >/dev/null
check 'in_root test -f /var/lib/k47105/k47105.xml -a ! -e /usr/bin/k47105' \
  "remove takes the programs and keeps the home"
in_root apt-get purge -y -qq k47105 >/dev/null
status=$(in_root dpkg-query -W -f='${Status}' k47105 2>/dev/null || true)
check '[[ -z $status || $status == *" not-installed" ]]' "dpkg no longer lists the package"
file_list >"$root/build/package-root.after"
left=$(diff "$root/build/package-root.before" "$root/build/package-root.after" || true)
check '[[ -z $left ]]' "nothing is left after the purge (the system user k47105 stays, as Debian keeps system users)"
[[ -z $left ]] || echo "$left" >&2

cleanup
mounts=()
rm -rf "$chroot_dir" "$root/build/package-root.before" "$root/build/package-root.after"
echo "package test passed in $((SECONDS - started)) s: $deb"
