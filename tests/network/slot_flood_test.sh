#!/usr/bin/env bash
# Each way a guest could hold the phones' server's slots, from four hosts of
# the test network at once (one guest with four addresses), each trying for
# every slot, each for 8 s: kept-alive requests for another path, silent
# connections at a high rate, WebSockets that never say hello, WebSockets
# that say hello and never pick (32 from each host, reading and answering
# every ping), and WebSockets picking a letter and giving it back 35 times a
# second. Meanwhile a phone on another host loads the page, joins, presses,
# drops its connection and comes back with its letter, every step at its
# first try. Prints the processor time the server used through each flood.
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
# One guest's four flooding hosts, and a phone of its own through each flood:
# one address holds at most two letters, and each phone keeps its own.
floods=(flood1 flood2 flood3 flood4)
for n in 0 1 2 3; do testnet_host "${floods[$n]}" $((3 + n)); done
phones=(phone1 phone2 phone3 phone4 phone5)
testnet_host phone1 2
for n in 1 2 3 4; do testnet_host "${phones[$n]}" $((6 + n)); done
game=$(testnet_address game)
port=8766
token=0123456789abcdef0123456789abcdef

testnet_in game timeout 100 "$host_program" serve "$port" 90 >"$work/server.out" &
for _ in $(seq 100); do grep -q '^port ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
[ "$(sed -n 's/^port //p' "$work/server.out")" = "$port" ] || fail "the server did not start on $port"
cpu() { sed -n 's/^cpu //p' "$work/server.out" | tail -1; }

kinds=(keepalive silent nohello greeted churn)
holds=(100 100 100 32 32)
letters=(K S N G C)
for i in "${!kinds[@]}"; do
    kind=${kinds[$i]}
    pids=()
    sleep 1.1
    before=$(cpu)
    for flood in "${floods[@]}"; do
        testnet_in "$flood" timeout 20 python3 "$here/slot_flood.py" "$game" "$port" "$token" "$kind" 8 300 \
            "${holds[$i]}" >"$work/$kind-$flood.out" &
        pids+=($!)
    done
    sleep 2
    testnet_in "${phones[$i]}" timeout 20 "$host_program" rejoin "$game" "$port" "${letters[$i]}" >"$work/$kind-phone.out" 2>&1 \
        || fail "through the $kind flood: $(cat "$work/$kind-phone.out")"
    for pid in "${pids[@]}"; do wait "$pid" || fail "the $kind flood did not run"; done
    sleep 1.1
    after=$(cpu)
    echo "ok: through the $kind flood, $(cat "$work/$kind-phone.out")"
    for flood in "${floods[@]}"; do echo "  $flood: $(cat "$work/$kind-$flood.out")"; done
    echo "  the server's processor time through the flood: $(python3 -c "print(f'{$after - $before:.2f} s')")"
    python3 - "$work"/$kind-flood*.out <<'PY' || fail "the $kind flood was not what it should be"
import json, sys
runs = [json.load(open(f)) for f in sys.argv[1:]]
# Each flooding host tried for more than its share of the slots.
sys.exit(0 if all(r["attempts"] > 64 for r in runs) else 1)
PY
done
echo "ok: a phone joins and comes back through every slot flood"
