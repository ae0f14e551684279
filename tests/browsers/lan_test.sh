#!/usr/bin/env bash
# The page in one engine at the game's own address on a test network (two
# hosts in network namespaces made here), as a phone on the Wi-Fi loads it
# over plain http: browser_round.py's lan case. Needs root (skips without).
# Usage: lan_test.sh ENGINE -- COMMAND...   (the command that starts the game)
set -euo pipefail
engine=$1
shift
[ "${1:-}" = -- ] && shift
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the test network's namespaces need root"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/network/testnet.sh"
trap testnet_cleanup EXIT

testnet_host game 1
testnet_host phone 2
export ZUNPOKO_GAME_ADDRESS=$(testnet_address game)
testnet_in phone "$root/scripts/with-display" env -u QT_QPA_PLATFORM /usr/bin/python3 "$here/browser_round.py" "$engine" lan \
    -- ip netns exec "$(testnet_namespace game)" "$@"
