#!/usr/bin/env bash
# Faults on this namespace's link (eth0), with nftables:
#   fault.sh loss PERCENT     drop that share of packets, each way (0: none)
#   fault.sh partition on|off cut the link, or mend it
set -euo pipefail
case "$1" in
loss)
    nft -f - <<NFT
table inet testnet_loss
delete table inet testnet_loss
table inet testnet_loss {
    chain in { type filter hook input priority 0; iifname "eth0" numgen random mod 100 < $2 drop; }
    chain out { type filter hook output priority 0; oifname "eth0" numgen random mod 100 < $2 drop; }
}
NFT
    ;;
partition)
    if [ "$2" = on ]; then
        nft -f - <<'NFT'
table inet testnet_partition {
    chain in { type filter hook input priority -10; iifname "eth0" drop; }
    chain out { type filter hook output priority -10; oifname "eth0" drop; }
}
NFT
    else
        nft delete table inet testnet_partition
    fi
    ;;
*)
    echo "usage: fault.sh loss PERCENT | partition on|off" >&2
    exit 2
    ;;
esac
