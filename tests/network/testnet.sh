# A test network of hosts on this machine, sourced by a test: each host a
# network namespace made by the test, on one bridge in a namespace of its own,
# at 198.18.0.N (the range set aside for benchmarking networks). A host's link
# can run through vde_switch and wirefilter for delay and jitter, and through
# nftables for loss and partitions. Everything the test made is removed when
# it exits, failed or not: the processes in its namespaces, then the
# namespaces.
#   testnet_host NAME N [DELAY_MS+JITTER_MS]  a host; its link delayed both ways
#   testnet_in NAME COMMAND...                run a command on a host
#   testnet_loss NAME PERCENT                 drop that share of the host's packets, each way
#   testnet_partition NAME on|off             cut the host off the network, or join it again
#   testnet_address NAME                      the host's address
#   testnet_namespace NAME                    the host's namespace, for ip netns exec
# Needs root, iproute2, vde_switch, wirefilter and nft; without root the
# test skips (77, the suite's SKIP_RETURN_CODE).

if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the test network is made of network namespaces, which only root may make" >&2
    exit 77
fi

testnet_prefix=zp$$
testnet_dir=$(mktemp -d)
testnet_namespaces=()
declare -A testnet_number

testnet_cleanup() {
    local pidfile ns
    for pidfile in "$testnet_dir"/*.pid; do
        [ -f "$pidfile" ] || continue
        # wirefilter and its feeder run as a process group of their own.
        kill -- -"$(cat "$pidfile")" 2>/dev/null || kill "$(cat "$pidfile")" 2>/dev/null || true
    done
    for ns in "${testnet_namespaces[@]}"; do
        ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    done
    for ns in "${testnet_namespaces[@]}"; do
        ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "$testnet_dir"
    # Reaps the test's own jobs that ran in the namespaces, without a word for each.
    wait 2>/dev/null || true
}

testnet_bridge=$testnet_prefix-net
ip netns add "$testnet_bridge"
testnet_namespaces+=("$testnet_bridge")
ip -n "$testnet_bridge" link set lo up
ip -n "$testnet_bridge" link add br0 type bridge
ip -n "$testnet_bridge" link set br0 up

testnet_address() { echo "198.18.0.${testnet_number[$1]}"; }
testnet_namespace() { echo "$testnet_prefix-$1"; }
testnet_in() {
    local name=$1
    shift
    ip netns exec "$testnet_prefix-$name" "$@"
}

testnet_host() {
    local name=$1 n=$2 delay=${3:-}
    local ns=$testnet_prefix-$name
    ip netns add "$ns"
    testnet_namespaces+=("$ns")
    testnet_number[$name]=$n
    ip -n "$ns" link set lo up
    ip link add "h$n" netns "$ns" type veth peer name "p$n" netns "$testnet_bridge"
    ip -n "$ns" link set "h$n" name eth0
    ip -n "$ns" addr add "198.18.0.$n/24" dev eth0
    ip -n "$ns" link set eth0 up
    if [ -z "$delay" ]; then
        ip -n "$testnet_bridge" link set "p$n" master br0
    else
        # host - p - b (bridge) - a (tap) - vde hub - wirefilter - t (tap) - br0
        ip -n "$testnet_bridge" link add "b$n" type bridge
        ip -n "$testnet_bridge" tuntap add mode tap name "a$n"
        ip -n "$testnet_bridge" tuntap add mode tap name "t$n"
        ip -n "$testnet_bridge" link set "p$n" master "b$n"
        ip -n "$testnet_bridge" link set "a$n" master "b$n"
        ip -n "$testnet_bridge" link set "t$n" master br0
        local link
        for link in "b$n" "a$n" "t$n"; do ip -n "$testnet_bridge" link set "$link" up; done
        ip netns exec "$testnet_bridge" vde_switch --daemon --hub --tap "a$n" --sock "$testnet_dir/vde$n" \
            --pidfile "$testnet_dir/vde$n.pid" </dev/null >"$testnet_dir/vde$n.log" 2>&1
        ip netns exec "$testnet_bridge" setsid -f sh -c \
            "echo \$\$ >'$testnet_dir/wire$n.pid'; sleep infinity | exec wirefilter -v '$testnet_dir/vde$n:tap://t$n' -d '$delay'" \
            </dev/null >"$testnet_dir/wire$n.log" 2>&1
        local _
        for _ in $(seq 50); do [ -s "$testnet_dir/wire$n.pid" ] && break; sleep 0.1; done
    fi
    ip -n "$testnet_bridge" link set "p$n" up
    # Static neighbours: no ARP to lose or to wait for under load.
    local other mac
    for other in "${!testnet_number[@]}"; do
        [ "$other" = "$name" ] && continue
        mac=$(ip -n "$testnet_prefix-$other" -br link show eth0 | awk '{print $3}')
        ip -n "$ns" neigh replace "$(testnet_address "$other")" lladdr "$mac" dev eth0 nud permanent
        mac=$(ip -n "$ns" -br link show eth0 | awk '{print $3}')
        ip -n "$testnet_prefix-$other" neigh replace "198.18.0.$n" lladdr "$mac" dev eth0 nud permanent
    done
}

testnet_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
testnet_loss() { testnet_in "$1" "$testnet_here/fault.sh" loss "$2"; }
testnet_partition() { testnet_in "$1" "$testnet_here/fault.sh" partition "$2"; }
