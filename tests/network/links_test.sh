#!/usr/bin/env bash
# The test network does what the network cases rely on: a plain link is
# quick, a delayed link is late by its delay each way with its jitter, a lossy
# link loses about its share each way, and a partition cuts a host off until
# it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/testnet.sh"
trap testnet_cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

testnet_host game 1
testnet_host plain 2
testnet_host phone 3 20+10
game=$(testnet_address game)
testnet_in game timeout 60 python3 "$here/udp_probe.py" echo 9000 50 &

# min, median and lost share of COUNT probes from HOST
probe() { testnet_in "$1" timeout 30 python3 "$here/udp_probe.py" probe "$game" 9000 "$2" "${3:-5}"; }
field() { python3 -c "import json,sys; v=json.loads(sys.argv[1])['$2']; print(v if v is not None else -1)" "$1"; }
within() { python3 -c "import sys; v=float(sys.argv[1]); sys.exit(not (float(sys.argv[2]) <= v <= float(sys.argv[3])))" "$@"; }

sleep 0.5
result=$(probe plain 100)
within "$(field "$result" median_ms)" 0 5 || fail "a plain link's round trip: $result"
within "$(field "$result" lost)" 0 0 || fail "a plain link lost probes: $result"
echo "ok: a plain link: $result"

# 20 ± 10 ms each way: round trips from 20 to 60 ms, about 40 in the middle.
result=$(probe phone 200)
within "$(field "$result" min_ms)" 19 45 || fail "a delayed link's shortest round trip: $result"
within "$(field "$result" median_ms)" 30 70 || fail "a delayed link's median round trip: $result"
echo "ok: a link delayed 20 ± 10 ms each way: $result"

# 2 % each way: about 4 % of round trips lost.
testnet_loss plain 2
result=$(probe plain 2000 1)
within "$(field "$result" lost)" 0.015 0.08 || fail "a link losing 2 % each way: $result"
testnet_loss plain 0
echo "ok: a link losing 2 % each way: $result"

testnet_partition plain on
result=$(probe plain 50)
within "$(field "$result" lost)" 1 1 || fail "a partitioned host still reached the game: $result"
testnet_partition plain off
result=$(probe plain 50)
within "$(field "$result" lost)" 0 0 || fail "after the partition: $result"
echo "ok: a partition cuts a host off until it ends"
echo "test network: links tested"
