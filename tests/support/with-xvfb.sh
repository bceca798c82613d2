#!/usr/bin/env bash
# with-xvfb.sh COMMAND [ARGS...]: runs COMMAND on an X server of its own and returns its status.
# Xvfb picks a free display number itself (-displayfd), so runs in parallel never race for one,
# as xvfb-run -a can; the server goes away with the command.
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$fifo"' EXIT
number=
read -r -t 20 number <"$fifo" || true
if [ -z "$number" ]; then
    echo "with-xvfb.sh: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$number"
status=0
"$@" || status=$?
exit "$status"
