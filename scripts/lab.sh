#!/usr/bin/env bash
# The namespace lab: test hosts on a network of their own, with nothing on
# the machine's own interfaces. Needs root (CI runs as root).
#
#   lab.sh run [--hosts NAME,NAME...] -- COMMAND [ARG...]
#       Builds the lab (default hosts: a,b,c), runs COMMAND with LAB_DIR and
#       LAB_HOSTS (space-separated names) exported, tears everything down when
#       COMMAND ends (or fails, or lab.sh is interrupted) and exits with
#       COMMAND's status. Two labs never meet: every name, bridge and address
#       lives in namespaces of the lab's own.
#
# Inside COMMAND (they find the lab through LAB_DIR):
#   lab.sh exec HOST COMMAND [ARG...]   runs COMMAND in HOST (its network,
#                                       mount and host-name namespaces); it
#                                       keeps its process id, so signals reach it
#   lab.sh hub COMMAND [ARG...]         runs COMMAND in the hub's network
#                                       namespace, where the bridge is
#   lab.sh addr HOST [4|6]              HOST's address (IPv4 by default)
#   lab.sh link HOST                    the hub-side interface of HOST's link
#   lab.sh hosts                        the hosts' names, one a line
#   lab.sh avahi start|stop HOST        a private D-Bus system bus and an
#                                       avahi-daemon in HOST, with the lab's own
#                                       configs; start returns once the daemon
#                                       runs, stop once both have ended
#   lab.sh drop HOST [both|to|from]     HOST vanishes from the network, as a
#                                       pulled cable does: the hub's bridge drops
#                                       its packets both ways (or only those to
#                                       or from it); nobody is told
#   lab.sh undrop HOST                  HOST's packets pass again
#   lab.sh shape HOST DELAY JITTER LOSS HOST's link gets DELAY ms each way
#                                       (+-JITTER ms) and LOSS % loss each way,
#                                       through vde_switch and wirefilter (this
#                                       kernel has no netem); once per host
#
# The network: a hub namespace holds the bridge `lab0`; each host has its own
# network namespace with `eth0`, one end of a veth pair whose other end
# (`lab.sh link HOST`, named `l-HOST`) is a port of `lab0`. To re-route a host's
# link, take that port off `lab0` in the hub (`lab.sh hub ip link set l-HOST
# nomaster`) and attach it elsewhere there. Host number i (from 1, in the order
# given) has 10.231.0.(10+i)/24 and fd00:10:231::(10+i)/64; duplicate address
# detection is off, so the addresses work at once.
#
# Each host's mount namespace has a private tmpfs on /run (so its system bus
# socket, /run/dbus/system_bus_socket, and avahi's /run/avahi-daemon are its
# own) and an empty /etc/avahi/services. A host without a daemon started sees
# no system bus at all, never the machine's.
set -euo pipefail

lab_script=$(readlink -f "${BASH_SOURCE[0]}")

die() { echo "lab.sh: $*" >&2; exit 2; }

need_lab() {
  [ -n "${LAB_DIR:-}" ] && [ -d "$LAB_DIR" ] || die "no lab here (LAB_DIR is not set; use lab.sh run)"
}

host_pid() { # host_pid HOST: the process that holds HOST's namespaces
  need_lab
  [ -f "$LAB_DIR/hosts/$1/pid" ] || die "no host '$1' in this lab"
  cat "$LAB_DIR/hosts/$1/pid"
}

in_host() { # in_host HOST COMMAND...: runs COMMAND in HOST, in this process
  local pid
  pid=$(host_pid "$1")
  shift
  exec nsenter --target "$pid" --net --mount --uts --wd="$PWD" -- env -u DBUS_SYSTEM_BUS_ADDRESS "$@"
}

in_hub() {
  need_lab
  exec nsenter --target "$(cat "$LAB_DIR/hub.pid")" --net -- "$@"
}

host_number() { # host_number HOST: 1-based position in the lab
  local i=0 name
  for name in $(cat "$LAB_DIR/names"); do
    i=$((i + 1))
    [ "$name" = "$1" ] && { echo "$i"; return; }
  done
  die "no host '$1' in this lab"
}

address() { # address HOST [4|6]
  need_lab
  local n
  n=$(host_number "$1")
  case "${2:-4}" in
    4) echo "10.231.0.$((10 + n))" ;;
    6) echo "fd00:10:231::$((10 + n))" ;;
    *) die "address family is 4 or 6" ;;
  esac
}

# Processes whose network namespace is the one `pid` holds, but not pid.
processes_in() { # processes_in PID
  local p
  [ -e "/proc/$1/ns/net" ] || return 0
  for p in /proc/[0-9]*; do
    [ "$p" = "/proc/$1" ] && continue
    [ "$p/ns/net" -ef "/proc/$1/ns/net" ] 2>/dev/null && echo "${p#/proc/}"
  done
  return 0
}

wait_gone() { # wait_gone TENTHS PID...: true once every PID has ended
  local tries=$1 p alive
  shift
  while [ "$tries" -gt 0 ]; do
    alive=no
    for p in "$@"; do kill -0 "$p" 2>/dev/null && alive=yes; done
    [ $alive = no ] && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# ---- D-Bus and Avahi per host ----

write_configs() { # write_configs HOST DIR
  local host=$1 dir=$2
  cat >"$dir/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
  cat >"$dir/avahi-daemon.conf" <<EOF
[server]
host-name=$host
domain-name=local
use-ipv4=yes
use-ipv6=yes
allow-interfaces=eth0
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-aaaa-on-ipv4=yes
publish-a-on-ipv6=no
[reflector]
enable-reflector=no
[rlimits]
EOF
}

avahi_running() { # avahi_running HOST: the daemon answers on the host's bus
  "$lab_script" exec "$1" dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
    org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q 'int32 2'
}

avahi_start() { # avahi_start HOST
  local host=$1 dir="$LAB_DIR/hosts/$1" tries
  host_pid "$host" >/dev/null
  if [ -f "$dir/avahi.pid" ] && kill -0 "$(cat "$dir/avahi.pid")" 2>/dev/null; then
    return 0
  fi
  write_configs "$host" "$dir"
  "$lab_script" exec "$host" mkdir -p /run/dbus /run/avahi-daemon
  # --fork returns once the bus listens.
  "$lab_script" exec "$host" dbus-daemon --config-file="$dir/system-bus.conf" --fork --nopidfile \
    --print-pid=1 >"$dir/dbus.pid" 2>"$dir/dbus.log"
  "$lab_script" exec "$host" avahi-daemon --file="$dir/avahi-daemon.conf" --no-chroot --no-drop-root \
    --no-rlimits --no-proc-title </dev/null >"$dir/avahi.log" 2>&1 &
  echo $! >"$dir/avahi.pid"
  # Running once its host name is established on the link: at most 10 s.
  tries=100
  until avahi_running "$host"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ] || ! kill -0 "$(cat "$dir/avahi.pid")" 2>/dev/null; then
      cat "$dir/avahi.log" >&2
      die "avahi-daemon did not start in host $host"
    fi
    sleep 0.1
  done
}

avahi_stop() { # avahi_stop HOST
  local dir="$LAB_DIR/hosts/$1" pids=() file
  host_pid "$1" >/dev/null
  for file in "$dir/avahi.pid" "$dir/dbus.pid"; do
    [ -s "$file" ] || continue
    pids+=("$(cat "$file")")
    kill -TERM "$(cat "$file")" 2>/dev/null || true
    rm -f "$file"
  done
  [ ${#pids[@]} -eq 0 ] || wait_gone 50 "${pids[@]}" || kill -KILL "${pids[@]}" 2>/dev/null || true
  "$lab_script" exec "$1" rm -f /run/dbus/system_bus_socket /run/avahi-daemon/pid /run/avahi-daemon/socket
}

# ---- link faults: drops and shaping, on the hub's side of a host's link ----

drop() { # drop HOST [both|to|from]
  local host=$1 way=${2:-both} rules
  host_pid "$host" >/dev/null
  case "$way" in
    both) rules="iifname \"l-$host\" drop; oifname \"l-$host\" drop" ;;
    to) rules="oifname \"l-$host\" drop" ;;
    from) rules="iifname \"l-$host\" drop" ;;
    *) die "usage: lab.sh drop HOST [both|to|from]" ;;
  esac
  undrop "$host"
  # The bridge family sees every frame the hub forwards, on lab0 or on a
  # shaped host's own bridge alike.
  "$lab_script" hub nft -f - <<EOF
table bridge lab_drop_$host {
  chain forward {
    type filter hook forward priority 0; policy accept;
    $rules
  }
}
EOF
}

undrop() { # undrop HOST
  host_pid "$1" >/dev/null
  "$lab_script" hub nft delete table bridge "lab_drop_$1" 2>/dev/null || true
}

# HOST's veth end leaves lab0 for a bridge of its own with tap A; vde_switch
# serves A, and wirefilter carries frames between that switch and tap B, a
# port of lab0: every frame to or from HOST passes wirefilter, which delays
# it and drops some, each direction on its own.
shape() { # shape HOST DELAY_MS JITTER_MS LOSS_PERCENT
  local host=$1 delay=$2 jitter=$3 loss=$4 dir tries=100
  host_pid "$host" >/dev/null
  [[ "$delay" =~ ^[0-9]+$ && "$jitter" =~ ^[0-9]+$ && "$loss" =~ ^[0-9]+([.][0-9]+)?$ ]] ||
    die "usage: lab.sh shape HOST DELAY_MS JITTER_MS LOSS_PERCENT"
  command -v vde_switch >/dev/null && command -v wirefilter >/dev/null ||
    die "vde_switch and wirefilter are missing (scripts/setup.sh test installs them)"
  dir="$LAB_DIR/hosts/$host/vde"
  [ ! -e "$dir" ] || die "host $host is shaped already"
  mkdir -p "$dir"
  "$lab_script" hub sh -ec "
    ip tuntap add dev ta-$host mode tap
    ip tuntap add dev tb-$host mode tap
    ip link add br-$host type bridge
    ip link set l-$host nomaster
    ip link set l-$host master br-$host
    ip link set ta-$host master br-$host
    ip link set tb-$host master lab0
    ip link set br-$host up
    ip link set ta-$host up
    ip link set tb-$host up"
  "$lab_script" hub vde_switch --daemon --hub --tap "ta-$host" --sock "$dir/switch" \
    --pidfile "$dir/switch.pid" </dev/null >"$dir/switch.log" 2>&1
  # wirefilter reads commands on its standard input: give it an endless, empty one.
  "$lab_script" hub setsid -f sh -c "sleep infinity | exec wirefilter -v '$dir/switch:tap://tb-$host' \
    -d '$delay+$jitter' -l '$loss' >'$dir/wirefilter.log' 2>&1"
  until [ -S "$dir/switch/ctl" ] && pgrep -f "wirefilter -v $dir/switch" >/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { cat "$dir"/*.log >&2; die "the shaping of host $host did not start"; }
    sleep 0.05
  done
}

# ---- building and tearing down ----

teardown() {
  local dir=$1 holder p victims=()
  for holder in $(cat "$dir"/hosts/*/pid "$dir/hub.pid" 2>/dev/null); do
    for p in $(processes_in "$holder"); do victims+=("$p"); done
  done
  if [ ${#victims[@]} -gt 0 ]; then
    kill -TERM "${victims[@]}" 2>/dev/null || true
    wait_gone 30 "${victims[@]}" || kill -KILL "${victims[@]}" 2>/dev/null || true
  fi
  for holder in $(cat "$dir"/hosts/*/pid "$dir/hub.pid" 2>/dev/null); do
    kill -KILL "$holder" 2>/dev/null || true
  done
  rm -rf "$dir"
}

# A process that holds namespaces and dies with lab.sh run, even when that is
# killed outright: then the namespaces, their links and bridge go with it.
hold() { # hold PIDFILE UNSHARE-OPTIONS...
  local pidfile=$1
  shift
  setpriv --pdeathsig KILL unshare "$@" -- sleep infinity </dev/null >/dev/null 2>&1 &
  echo $! >"$pidfile"
  disown $!
}

# Waits until the holder has entered its new namespace.
wait_unshared() { # wait_unshared PID
  local tries=50 own
  own=$(readlink /proc/self/ns/net)
  while [ "$(readlink "/proc/$1/ns/net" 2>/dev/null)" = "$own" ] || [ "$(readlink "/proc/$1/exe" 2>/dev/null)" != "$(readlink -f "$(command -v sleep)")" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || die "a namespace holder did not start"
    sleep 0.02
  done
}

build() { # build DIR NAME...
  local dir=$1 name n=0 hub pid
  shift
  mkdir -p "$dir/hosts" "$dir/empty"
  echo "$*" >"$dir/names"
  hold "$dir/hub.pid" --net
  hub=$(cat "$dir/hub.pid")
  wait_unshared "$hub"
  nsenter --target "$hub" --net -- sh -ec '
    ip link set lo up
    ip link add lab0 type bridge mcast_snooping 0
    ip link set lab0 up'
  for name in "$@"; do
    n=$((n + 1))
    mkdir -p "$dir/hosts/$name"
    hold "$dir/hosts/$name/pid" --net --mount --uts --propagation private
    pid=$(cat "$dir/hosts/$name/pid")
    wait_unshared "$pid"
    nsenter --target "$hub" --net -- ip link add "l-$name" type veth peer name eth0 netns "$pid"
    nsenter --target "$hub" --net -- ip link set "l-$name" master lab0 up
    nsenter --target "$pid" --net --mount --uts -- sh -ec "
      hostname '$name'
      mount -t tmpfs -o mode=0755 lab-run /run
      mount --bind '$dir/empty' /etc/avahi/services 2>/dev/null || true
      sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0
      sysctl -qw net.ipv6.conf.eth0.accept_dad=0
      ip link set lo up
      ip addr add 10.231.0.$((10 + n))/24 dev eth0
      ip addr add fd00:10:231::$((10 + n))/64 dev eth0 nodad
      ip link set eth0 up"
  done
}

run() {
  local names=a,b,c
  while [ $# -gt 0 ]; do
    case "$1" in
      --hosts) names=$2; shift 2 ;;
      --) shift; break ;;
      *) die "unknown option $1" ;;
    esac
  done
  [ $# -gt 0 ] || die "usage: lab.sh run [--hosts a,b] -- COMMAND [ARG...]"
  [ "$(id -u)" -eq 0 ] || die "the lab needs root"
  local list=() name
  IFS=, read -r -a list <<<"$names"
  for name in "${list[@]}"; do
    [[ "$name" =~ ^[a-z][a-z0-9]{0,9}$ ]] || die "host names are a letter and up to 9 letters or digits: '$name'"
  done
  lab_dir=$(mktemp -d "${TMPDIR:-/tmp}/tumblegrid-lab.XXXXXX")
  trap 'teardown "$lab_dir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  build "$lab_dir" "${list[@]}"
  # In the background, so that a signal to the lab is taken at once (bash
  # runs a trap only once its foreground command is done); stdin stays its own.
  LAB_DIR=$lab_dir LAB_HOSTS="${list[*]}" LAB_SCRIPT=$lab_script "$@" <&0 &
  command_pid=$!
  trap 'kill -TERM "$command_pid" 2>/dev/null; exit 130' INT
  trap 'kill -TERM "$command_pid" 2>/dev/null; exit 143' TERM
  local status=0
  wait "$command_pid" || status=$?
  exit "$status"
}

command=${1:-}
[ $# -eq 0 ] || shift
case "$command" in
  run) run "$@" ;;
  exec) [ $# -ge 2 ] || die "usage: lab.sh exec HOST COMMAND [ARG...]"; in_host "$@" ;;
  hub) [ $# -ge 1 ] || die "usage: lab.sh hub COMMAND [ARG...]"; in_hub "$@" ;;
  addr) [ $# -ge 1 ] || die "usage: lab.sh addr HOST [4|6]"; address "$@" ;;
  link) [ $# -eq 1 ] || die "usage: lab.sh link HOST"; host_pid "$1" >/dev/null; echo "l-$1" ;;
  hosts) need_lab; tr ' ' '\n' <"$LAB_DIR/names" ;;
  avahi)
    need_lab
    [ $# -eq 2 ] || die "usage: lab.sh avahi start|stop HOST"
    case "$1" in
      start) avahi_start "$2" ;;
      stop) avahi_stop "$2" ;;
      *) die "usage: lab.sh avahi start|stop HOST" ;;
    esac ;;
  drop) [ $# -ge 1 ] || die "usage: lab.sh drop HOST [both|to|from]"; need_lab; drop "$@" ;;
  undrop) [ $# -eq 1 ] || die "usage: lab.sh undrop HOST"; need_lab; undrop "$1" ;;
  shape) [ $# -eq 4 ] || die "usage: lab.sh shape HOST DELAY_MS JITTER_MS LOSS_PERCENT"; need_lab; shape "$@" ;;
  *) die "usage: lab.sh run|exec|hub|addr|link|hosts|avahi|drop|undrop|shape ... (see the top of this script)" ;;
esac
