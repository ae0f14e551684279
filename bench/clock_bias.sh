#!/usr/bin/env bash
# The clock estimate's signed error on the test network, a case at a time, as
# scripts/bench-phones runs its timing cases (same links, same host program),
# with bench/clock_bias.py as the phones. Writes each case's recorded
# exchanges and touches to OUTDIR/CASE.json. Needs root; run after a build.
# Usage: bench/clock_bias.sh OUTDIR [PHONES [SECONDS [WARM [CASE...]]]]
#   cases: clean 20 20loss 100 (default all four), and 20-reordering,
#   20loss-reordering and 100-reordering: the same delays, drawn for each packet alone (wirefilter's
#   -N: a packet may pass the one before it, which TCP puts back in order
#   for the few that matter), where no packet's delay is the larger of its
#   own and the one's before it
# CLOCK_CAPTURE=1: the clock messages stamped on both hosts' wire too (bench/clock_ways.py).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
outdir=$(realpath "$1")
phones=${2:-26}
seconds=${3:-90}
warm=${4:-60}
shift $(($# < 4 ? $# : 4))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(clean 20 20loss 100)
mkdir -p "$outdir"
host_program=$root/build/default/bench/zunpoko_phone_timing_host

run_case() { # NAME [DELAY] [LOSS]
    (
        source "$root/tests/network/testnet.sh"
        log=$(mktemp)
        trap 'testnet_cleanup; rm -f "$log"' EXIT
        testnet_host game 1
        testnet_host phone 2 "${2:-}"
        [ -n "${3:-}" ] && testnet_loss phone "$3"
        ZUNPOKO_PHONE_PAGE=$root/phones/page/phone.html ZUNPOKO_TIMING_MAPPED=1 testnet_in game \
            timeout $((seconds + warm + 120)) "$host_program" 8765 $((seconds + warm + 100)) >"$log" &
        for _ in $(seq 100); do grep -q '^port ' "$log" && break; sleep 0.1; done
        if [ -n "${CLOCK_CAPTURE:-}" ]; then
            # Kernel stamps of the clock messages on each host's wire, for bench/clock_ways.py.
            testnet_in game timeout $((seconds + warm + 60)) /usr/bin/python3 "$root/bench/clock_capture.py" \
                $((seconds + warm + 40)) "$outdir/$1.game-wire.json" &
            testnet_in phone timeout $((seconds + warm + 60)) /usr/bin/python3 "$root/bench/clock_capture.py" \
                $((seconds + warm + 40)) "$outdir/$1.phone-wire.json" &
        fi
        load=$(cut -d' ' -f1-3 /proc/loadavg)
        result=$(testnet_in phone timeout $((seconds + warm + 90)) /usr/bin/python3 "$root/bench/clock_bias.py" \
            "http://$(testnet_address game):8765/0123456789abcdef0123456789abcdef" "$phones" "$seconds" "$log" "$warm" \
            "$outdir/$1.json")
        echo "$1 (load $load): $result"
        wait
    )
}
for name in "${cases[@]}"; do
    case $name in
        clean) run_case clean ;;
        20) run_case 20 20+10 ;;
        20loss) run_case 20loss 20+10 2 ;;
        100) run_case 100 100+50 ;;
        # testnet.sh hands the delay to wirefilter's -d in quotes of its own.
        20-reordering) run_case 20-reordering "20+10' '-N" ;;
        20loss-reordering) run_case 20loss-reordering "20+10' '-N" 2 ;;
        100-reordering) run_case 100-reordering "100+50' '-N" ;;
        *) echo "unknown case $name" >&2; exit 2 ;;
    esac
done
