#!/usr/bin/env bash
# The bytes a first visit to the page transfers, served by vexlo-board: a
# headless Chromium with an empty profile opens the page and stays until the
# page and its service worker (which keeps every file for offline play) have
# fetched what they fetch; the server's log says what it sent. Twice: the
# page's folder without its gzip copies (as the server served it before it
# sent them) and with them.
# Usage: first_visit.sh BUILD_DIR SITE_DIR   (run from anywhere; needs chromium)
set -euo pipefail
build=$(realpath "$1")
site=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d /tmp/vexlo-visit.XXXXXX)
chmod 755 "$tmp"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
board=$build/vexlo-board
board_source=$root
. "$root/tests/support/private_board.sh"
trap 'board_stop; rm -rf "$tmp"' EXIT
board_database

# visit FOLDER: prints the requests and bytes the server answered.
visit() {
  board_serve "$tmp/serve.log" --rate 0 --web "$1" --log-format json
  rm -rf "$tmp/profile"
  timeout 120 chromium --headless=new --no-sandbox --disable-gpu --user-data-dir="$tmp/profile" \
    --virtual-time-budget=20000 --dump-dom "$board_address/" >/dev/null 2>&1 || true
  # (In a subshell of its own: this server is stopped here.)
  kill "${board_pids[-1]}"
  wait "${board_pids[-1]}" 2>/dev/null || true
  python3 - "$tmp/serve.log" ${FIRST_VISIT_DETAIL:+detail} <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
sent = [l for l in lines if l["event"] == "request"]
print(f"{len(sent)} requests, {sum(l['bytes'] for l in sent)} bytes")
if len(sys.argv) > 2:
    from collections import Counter
    by = Counter()
    for l in sent: by[l["path"]] += l["bytes"]
    print(by.most_common(12), file=sys.stderr)
PY
}

cp -r "$site" "$tmp/plain"
find "$tmp/plain" -name '*.gz' -delete
echo "without the gzip copies: $(visit "$tmp/plain")"
echo "with them:               $(visit "$site")"
