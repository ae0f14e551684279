#!/usr/bin/env bash
# A network case of phone play on the test network: the game on one host,
# the phones' chromium on another, whose link the case delays, makes lossy or
# cuts; a third host floods. See phone_network_round.py for the cases.
# Usage: phone_network_test.sh CASE [--delay MS+JITTER_MS] [--loss PERCENT] -- COMMAND...
set -euo pipefail
case=$1 delay= loss=
shift
while [ $# -gt 0 ]; do
    case "$1" in
    --delay) delay=$2; shift 2 ;;
    --loss) loss=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: phone_network_test.sh CASE [--delay MS+JITTER_MS] [--loss PERCENT] -- COMMAND..." >&2; exit 2 ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/testnet.sh"
trap testnet_cleanup EXIT

testnet_host game 1
testnet_host phone 2 $delay
testnet_host flood 3
[ -n "$loss" ] && testnet_loss phone "$loss"
echo "network case $case: the phone's link ${delay:+delayed $delay ms each way }${loss:+losing $loss % each way}"
export ZUNPOKO_GAME_ADDRESS=$(testnet_address game)
if [ "$case" = crowd ]; then
    # Every phone an address of its own, as on a party's Wi-Fi: the game
    # answers on 25 more addresses (on its loopback, so that the join window
    # lists only its own), each reached from one of 25 more of the phones' host.
    crowd=()
    for k in $(seq 1 25); do
        ip -n "$(testnet_namespace game)" addr add "198.18.0.$((200 + k))/32" dev lo
        ip -n "$(testnet_namespace phone)" addr add "198.18.0.$((100 + k))/32" dev eth0
        ip -n "$(testnet_namespace phone)" route add "198.18.0.$((200 + k))/32" dev eth0 src "198.18.0.$((100 + k))"
        crowd+=("198.18.0.$((200 + k))")
    done
    export ZUNPOKO_CROWD_ADDRESSES="${crowd[*]}"
fi
export ZUNPOKO_FLOOD_NAMESPACE=$(testnet_namespace flood)
testnet_in phone "$root/scripts/with-display" env -u QT_QPA_PLATFORM /usr/bin/python3 "$here/phone_network_round.py" "$case" \
    -- ip netns exec "$(testnet_namespace game)" "$@"
