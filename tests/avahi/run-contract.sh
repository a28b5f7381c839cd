#!/usr/bin/env bash
# The Avahi contract test: a private network namespace (and mount namespace, for
# a private /run) with a veth link, its own system bus and avahi-daemon, a
# service published with avahi-publish, and the adapter's probe. Nothing runs
# in the machine's own network namespace. Exits 77 (skipped) where namespaces,
# a veth link or the daemons are not to be had.
#   run-contract.sh PROBE
set -u
probe=$1
skip() { echo "avahi contract: skipped: $*"; exit 77; }

if [ "${NORVANE_AVAHI_NETNS:-}" != 1 ]; then
  for tool in unshare ip dbus-daemon avahi-daemon avahi-publish; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps installs it)"
  done
  unshare --net --mount --fork true 2>/dev/null || skip "private network namespaces are not allowed here"
  exec unshare --net --mount --fork env NORVANE_AVAHI_NETNS=1 bash "$0" "$@"
fi

# ---- inside the namespaces
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -f "$work/avahi.pid" ] && kill "$(cat "$work/avahi.pid")" 2>/dev/null
  sleep 0.2
  rm -rf "$work"
}
trap cleanup EXIT

mount --make-rprivate / 2>/dev/null
mount -t tmpfs tmpfs /run 2>/dev/null || skip "cannot mount a private /run"
ip link set lo up
ip link add v0 type veth peer name v1 2>/dev/null || skip "no veth links here"
ip link set v0 multicast on up && ip link set v1 multicast on up
ip addr add 169.254.10.1/16 dev v0

cat > "$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/bus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"
for _ in $(seq 50); do [ -S "$work/system_bus_socket" ] && break; sleep 0.1; done
[ -S "$work/system_bus_socket" ] || { cat "$work/bus.log"; echo "the bus did not start"; exit 1; }

cat > "$work/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=v0
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-workstation=no
publish-hinfo=no
publish-addresses=yes
[reflector]
[rlimits]
CONF
avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title >"$work/avahi.log" 2>&1 &
pids+=($!)
sleep 1
avahi-publish -s "Test Phone" _http._tcp 8080 >"$work/publish.log" 2>&1 &
publisher=$!
pids+=($publisher)

"$probe" 169.254.10.1 "$publisher"
code=$?
if [ $code -ne 0 ]; then
  echo "---- avahi-daemon"; cat "$work/avahi.log"
  echo "---- avahi-publish"; cat "$work/publish.log"
fi
exit $code
