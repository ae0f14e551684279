#!/usr/bin/env bash
# How presses are timed over real links: the phones' server on one host of the
# test network, a phone speaking the page's protocol on each of the others,
# each over its own link (phone_network_timing.py): plain, 20 ± 10 ms each
# way, 100 ± 50 ms, 20 ± 10 ms losing 2 %, 20 ± 10 ms with the phone's clock
# 100 ppm fast, 200 ± 100 ms, 300 ms steady, and 20 ± 10 ms cut off for 2 s in
# the middle of the play. Every honest press must be taken once, never late,
# within its link's estimate error of its touch (5 ms and its jitter). Two forgers on plain links
# claim stops 0.2 to 2 s before they send them: one claims slow round trips of
# its own, one holds its reports back 300 ms; a stop taken at its word
# unmarked gains no more than the real round trip and a half plus 0.15 s,
# and no more than 0.55 s for the one that holds its reports.
# Usage: phone_network_timing.sh PHONE_SERVER_HOST
set -euo pipefail
host_program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/testnet.sh"
work=$(mktemp -d)
trap 'testnet_cleanup; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

seconds=24
testnet_host game 1
# name number delay loss skew jitter(ms, for the error allowed)
phones=(
    "quick 2 - 0 0 0"
    "wifi 3 20+10 0 0 10"
    "slow 4 100+50 0 0 50"
    "lossy 5 20+10 2 0 10"
    "skewed 6 20+10 0 1e-4 10"
    "slower 7 200+100 0 0 100"
    "steady 8 300 0 0 0"
    "stall 9 20+10 0 0 10"
)
for phone in "${phones[@]}"; do
    read -r name n delay loss _ _ <<<"$phone"
    testnet_host "$name" "$n" "${delay/-/}"
    [ "$loss" != 0 ] && testnet_loss "$name" "$loss"
done
testnet_host liar 10
testnet_host holder 11
game=$(testnet_address game)

testnet_in game timeout $((seconds + 30)) "$host_program" serve 8765 $((seconds + 10)) >"$work/server.out" &
for _ in $(seq 100); do grep -q '^port ' "$work/server.out" && break; sleep 0.1; done
grep -q '^port 8765' "$work/server.out" || fail "the server did not listen: $(cat "$work/server.out")"

letters=(A B C D E F G H)
pids=()
i=0
for phone in "${phones[@]}"; do
    read -r name _ _ _ skew _ <<<"$phone"
    testnet_in "$name" timeout $((seconds + 20)) /usr/bin/python3 "$here/phone_network_timing.py" \
        "$game" 8765 "${letters[$i]}" "$seconds" honest "$skew" >"$work/$name.out" 2>&1 &
    pids+=($!)
    i=$((i + 1))
done
testnet_in liar timeout $((seconds + 20)) /usr/bin/python3 "$here/phone_network_timing.py" \
    "$game" 8765 Y "$seconds" liar >"$work/liar.out" 2>&1 &
pids+=($!)
testnet_in holder timeout $((seconds + 20)) /usr/bin/python3 "$here/phone_network_timing.py" \
    "$game" 8765 Z "$seconds" holder >"$work/holder.out" 2>&1 &
pids+=($!)

sleep $((seconds / 2))
testnet_partition stall on
sleep 2
testnet_partition stall off

for pid in "${pids[@]}"; do wait "$pid" || fail "a phone failed: $(cat "$work"/*.out | grep -v '^touch\|^forged')"; done

/usr/bin/python3 "$here/phone_network_timing.py" check "$work" "${phones[@]}" || fail "see above"
echo "ok: every honest press taken at its touch, none late; no forged stop gained more than its bound unmarked"
