#!/usr/bin/env bash
# Installs the Debian packages into a clean Debian 12 root and uses them there: the install test run
# before a release (a few minutes; not part of scripts/test.sh). As root, with network access:
#   scripts/package-test.sh
# Builds the packages (scripts/package.sh, lintian included), makes a minimal Debian 12 root with
# debootstrap in build/package-root (the downloaded base is kept in build/package-base.tar and
# reused), then inside it: what installing k47105 alone and with k47105-gui would bring (packages
# and MB, without and with Recommends), apt-get install ./k47105_....deb, the demo and an import as
# the user k47105, the windows program found once k47105-gui is installed, systemd-analyze verify
# and security of the installed unit, a reinstall that keeps the configuration and the unit's
# enabling, a remove and reinstall that keep them too, and a purge after which nothing of the
# packages is left (nor in /etc/systemd).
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
gui_deb=$(ls "$root"/build/package/k47105-gui_*.deb)
if ! command -v debootstrap >/dev/null; then
  echo "Installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    debootstrap >/dev/null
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
cp "$deb" "$gui_deb" "$chroot_dir/tmp/"
package=/tmp/$(basename "$deb")
gui_package=/tmp/$(basename "$gui_deb")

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

in_root apt-get update -qq
echo "== what an install brings into a minimal Debian 12 (packages, ours included; download, installed) =="
# apt-get's summary of an install it is told not to do.
install_size() {
  local summary
  summary=$(in_root apt-get install --assume-no "$@" 2>/dev/null || true)
  [[ $summary =~ ([0-9]+)\ newly\ installed ]] && echo -n "${BASH_REMATCH[1]} packages, "
  [[ $summary =~ Need\ to\ get\ ([0-9.,]+\ [kMG]B) ]] && echo -n "${BASH_REMATCH[1]} download, "
  [[ $summary =~ After\ this\ operation,\ ([0-9.,]+\ [kMG]B) ]] && echo -n "${BASH_REMATCH[1]} installed"
}
for what in "k47105:$package" "k47105 and k47105-gui:$package $gui_package"; do
  # shellcheck disable=SC2086 # the packages' paths, split into words
  echo "${what%%:*}: $(install_size --no-install-recommends ${what#*:}) without Recommends;" \
    "$(install_size ${what#*:}) with"
done
server_depends=$(dpkg-deb -f "$deb" Depends)
check '! [[ $server_depends =~ libqt6widgets|libqt6gui|adwaita ]]' \
  "k47105 needs neither QtWidgets, QtGui nor the icon theme"
check '[[ $(dpkg-deb -f "$gui_deb" Depends) == *"k47105 (= $(dpkg-deb -f "$deb" Version))"* ]]' \
  "k47105-gui depends on k47105 of its own version"

echo "== the packages' dependencies =="
for dependencies in "$server_depends" "$(dpkg-deb -f "$deb" Recommends)" "$(dpkg-deb -f "$gui_deb" Depends)"; do
  # Our own packages are what is tested.
  dependencies=$(echo "$dependencies" | tr ',' '\n' | sed 's/^ *//' | grep -v '^k47105 ' | paste -sd, -)
  in_root apt-get satisfy -y -qq "$dependencies" >/dev/null
done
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
wants=/etc/systemd/system/multi-user.target.wants/k47105.service
check 'in_root test ! -e $wants -a ! -L $wants' "a first install leaves the unit disabled"
no_windows=$(in_root env K47105_HOME=/tmp/no-windows k47105 2>&1 >/dev/null || echo "exit code $?")
check '[[ $no_windows == *"package k47105-gui"*"exit code 3" ]]' \
  "without k47105-gui the interactive mode names the package and exits with 3"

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

echo "== apt-get install ./$(basename "$gui_deb") =="
in_root apt-get install -y -qq "$gui_package" >/dev/null
# The main window stays open until timeout ends it (exit code 124).
windows=$(in_root env K47105_HOME=/tmp/k47105-windows QT_QPA_PLATFORM=offscreen timeout 15 k47105 2>&1 ||
  echo "exit code $?")
check '[[ $windows == *"exit code 124" ]] && in_root sh -c "ls /tmp/k47105-windows/log/*_interactive.log" >/dev/null' \
  "k47105 opens the main window from /usr/libexec/k47105, with the home it was given"
[[ $windows == *"exit code 124" ]] || echo "$windows" >&2
in_root rm -rf /tmp/k47105-windows

echo "== the installed unit =="
# --man=no: the root has no man-db to look up the unit's Documentation= pages with.
verify=$(in_root systemd-analyze verify --man=no /lib/systemd/system/k47105.service 2>&1 || echo "exit code $?")
check '[[ -z $verify ]]' "systemd-analyze verify accepts /lib/systemd/system/k47105.service"
[[ -z $verify ]] || echo "$verify" >&2
exposure=$(in_root systemd-analyze security --offline=true /lib/systemd/system/k47105.service | tail -n 1)
echo "$exposure"
check '[[ $exposure =~ :\ ([0-9.]+) ]] && awk -v e="${BASH_REMATCH[1]}" "BEGIN { exit !(e <= 3.0) }"' \
  "systemd-analyze security rates the unit 3.0 or better"

echo "== reinstall keeps the configuration and the enabled unit =="
# As the administrator does once configured (no systemd runs in the root: enable only links).
in_root systemctl enable k47105 2>/dev/null
check 'in_root test -L $wants' "systemctl enable k47105 links the unit"
as_service_user k47105cli --home /var/lib/k47105 config set 'OPTIONS\LOG_VERBOSITY' 7 >/dev/null
in_root apt-get install -y -qq --reinstall "$package" >/dev/null
check '[[ $(as_service_user k47105cli --home /var/lib/k47105 config get "OPTIONS\LOG_VERBOSITY") == 7 ]]' \
  "a reinstall keeps the configuration"
check '[[ $(in_root systemctl is-enabled k47105) == enabled ]]' "a reinstall keeps the unit enabled"

echo "== remove keeps the data and the enabled unit, purge removes them =="
in_root apt-get remove -y -qq k47105 >/dev/null
check 'in_root test -f /var/lib/k47105/k47105.xml -a ! -e /usr/bin/k47105 -a ! -e /usr/libexec/k47105' \
  "remove takes the programs (k47105-gui with them) and keeps the home"
in_root apt-get install -y -qq "$package" >/dev/null
check '[[ $(in_root systemctl is-enabled k47105) == enabled ]]' "an install after a remove finds the unit enabled"
in_root apt-get purge -y -qq k47105 >/dev/null
status=$(in_root dpkg-query -W -f='${Status}' k47105 k47105-gui 2>/dev/null || true)
check '[[ ! $status =~ " installed"|config-files ]]' "dpkg no longer lists the packages"
systemd_left=$(cd "$chroot_dir" && find etc/systemd var/lib/systemd -name 'k47105*')
check '[[ -z $systemd_left ]]' "the purge leaves no link, mask or state of the unit in /etc/systemd"
[[ -z $systemd_left ]] || echo "$systemd_left" >&2
file_list >"$root/build/package-root.after"
left=$(diff "$root/build/package-root.before" "$root/build/package-root.after" || true)
check '[[ -z $left ]]' "nothing is left after the purge (the system user k47105 stays, as Debian keeps system users)"
[[ -z $left ]] || echo "$left" >&2

cleanup
mounts=()
rm -rf "$chroot_dir" "$root/build/package-root.before" "$root/build/package-root.after"
echo "package test passed in $((SECONDS - started)) s: $deb $gui_deb"
