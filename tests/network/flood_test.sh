#!/usr/bin/env bash
# The phones' server on the test network, flooded from another host with
# 10,000 connection attempts, at most 1,000 a second (dropped connections,
# garbage, other paths, malformed messages on opened WebSockets; and slow
# handshakes that never finish), while two phones press, one on a link delayed 20 ± 10 ms and
# one on a link losing 2 % each way: every press is acknowledged and handed
# on exactly once, and the server cuts off every slow handshake (beyond the
# flooding host's share of connections, at once).
# Usage: flood_test.sh PHONE_SERVER_HOST
set -euo pipefail
host_program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/testnet.sh"
work=$(mktemp -d)
cleanup() { testnet_cleanup; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

testnet_host game 1
testnet_host flood 2
testnet_host near 3 20+10
testnet_host lossy 4
testnet_loss lossy 2
game=$(testnet_address game)
port=8765
token=0123456789abcdef0123456789abcdef

testnet_in game timeout 100 "$host_program" serve "$port" 80 >"$work/server.out" &
for _ in $(seq 100); do grep -q '^port ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
[ "$(sed -n 's/^port //p' "$work/server.out")" = "$port" ] || fail "the server did not start on $port"

# A server that let the flood's connections hang would keep it from its
# count for far longer than the flood's 60 s.
attempts=10000
testnet_in flood timeout 60 python3 "$here/flood.py" "$game" "$port" "$token" $attempts 1000 20 >"$work/flood.out" &
flood=$!
sleep 1
presses=60
testnet_in near timeout 40 "$host_program" phone "$game" "$port" N "$presses" >"$work/near.out" &
near=$!
testnet_in lossy timeout 40 "$host_program" phone "$game" "$port" L "$presses" >"$work/lossy.out" &
lossy=$!
wait "$near" || fail "the phone on the delayed link: $(cat "$work/near.out")"
wait "$lossy" || fail "the phone on the lossy link: $(cat "$work/lossy.out")"
wait "$flood" || fail "the flood did not run"
cat "$work/near.out" "$work/lossy.out"
echo "flood: $(cat "$work/flood.out")"

python3 - "$work/server.out" "$work/flood.out" "$presses" $attempts <<'PY' || fail "see above"
import collections, json, sys
lines = [l.split() for l in open(sys.argv[1]) if l.startswith("press ")]
flood = json.load(open(sys.argv[2]))
want = int(sys.argv[3])
count = collections.Counter((l[1], l[2]) for l in lines)
players = collections.Counter(l[1] for l in lines)
ok = True
if sorted(players.values()) != [want, want] or len(players) != 2:
    print(f"presses handed on per player: {dict(players)}, wanted {want} each"); ok = False
twice = [k for k, n in count.items() if n > 1]
if twice:
    print(f"presses handed on twice: {twice[:5]}"); ok = False
# Beyond its address's share, the flood's connections are closed at once: tried all the same.
tried = flood["attempts"] + flood["refused_or_timed_out"]
if tried != int(sys.argv[4]):
    print(f"the flood tried {tried} times, not {sys.argv[4]}"); ok = False
if flood["slow_cut_off"] != flood["slow"]:
    print(f"slow handshakes left open: {flood['slow'] - flood['slow_cut_off']} of {flood['slow']}"); ok = False
sys.exit(0 if ok else 1)
PY
echo "ok: every press acknowledged and handed on once through the flood; every slow handshake cut off"
