#!/usr/bin/env bash
# Runs a command with a PulseAudio server of its own whose only output is a
# null sink, which plays in real time to nowhere: sound tests hear their
# sounds played through to the end on a machine without speakers.
# Usage: tests/sound/with_null_sink.sh COMMAND [ARGUMENTS...]
set -euo pipefail
dir=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
# The server's state and socket in the temporary folder alone, so that
# suites running side by side each have their own.
export HOME=$dir XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir/config
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --log-target=file:"$dir/pulseaudio.log" \
    -L module-null-sink -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" &
server=$!
export PULSE_SERVER=unix:$dir/native
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$server" 2>/dev/null || { cat "$dir/pulseaudio.log" >&2; exit 1; }
    sleep 0.1
done
pactl info >/dev/null || { echo "with_null_sink: the sound server did not start" >&2; exit 1; }
"$@"
