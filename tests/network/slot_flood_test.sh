#!/usr/bin/env bash
# Each way a guest without the token could hold the phones' server's slots,
# from three hosts of the test network at once, each trying for every slot
# (kept-alive requests for another path, silent connections at a high rate,
# WebSockets that never say hello), each for 8 s: meanwhile a phone on
# another host loads the page, joins, presses, drops its connection and comes
# back with its letter, every step at its first try.
# Usage: slot_flood_test.sh PHONE_SERVER_HOST
set -euo pipefail
host_program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/testnet.sh"
work=$(mktemp -d)
cleanup() { testnet_cleanup; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

testnet_host game 1
# A phone of its own through each flood: one address holds at most two letters, and each keeps its own.
phones=(phone1 phone2 phone3)
testnet_host phone1 2
testnet_host phone2 6
testnet_host phone3 7
floods=(flood1 flood2 flood3)
for n in 0 1 2; do testnet_host "${floods[$n]}" $((3 + n)); done
game=$(testnet_address game)
port=8766
token=0123456789abcdef0123456789abcdef

testnet_in game timeout 60 "$host_program" serve "$port" 45 >"$work/server.out" &
for _ in $(seq 100); do grep -q '^port ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
[ "$(sed -n 's/^port //p' "$work/server.out")" = "$port" ] || fail "the server did not start on $port"

letters=(K S N)
for i in 0 1 2; do
    kind=(keepalive silent nohello)
    kind=${kind[$i]}
    pids=()
    for flood in "${floods[@]}"; do
        testnet_in "$flood" timeout 20 python3 "$here/slot_flood.py" "$game" "$port" "$token" "$kind" 8 300 100 \
            >"$work/$kind-$flood.out" &
        pids+=($!)
    done
    sleep 2
    testnet_in "${phones[$i]}" timeout 20 "$host_program" rejoin "$game" "$port" "${letters[$i]}" >"$work/$kind-phone.out" 2>&1 \
        || fail "through the $kind flood: $(cat "$work/$kind-phone.out")"
    for pid in "${pids[@]}"; do wait "$pid" || fail "the $kind flood did not run"; done
    echo "ok: through the $kind flood, $(cat "$work/$kind-phone.out")"
    for flood in "${floods[@]}"; do echo "  $flood: $(cat "$work/$kind-$flood.out")"; done
    python3 - "$work"/$kind-flood*.out <<'PY' || fail "the $kind flood was not what it should be"
import json, sys
runs = [json.load(open(f)) for f in sys.argv[1:]]
# Each flooding host tried for more than all the slots.
sys.exit(0 if all(r["attempts"] > 64 for r in runs) else 1)
PY
done
echo "ok: a phone joins and comes back through every slot flood"
