# Sourced by the scripts that need a score server of their own: private
# PostgreSQL clusters (scripts/board-db.sh), vexlo-board serve and workers,
# all stopped by board_stop (call it from the EXIT trap). Needs $board (the
# program) and $board_source (the source tree); calls the script's `fail`.
board_pids=() board_clusters=()

# board_database: a new cluster started in a folder of its own (one the
# user postgres may enter, as board-db.sh asks as root), without fsync
# unless BOARD_DB_SETTINGS says otherwise; sets $board_url.
board_database() {
  local folder
  folder=$(mktemp -d /tmp/vexlo-board-db.XXXXXX)
  chmod 755 "$folder"
  board_clusters+=("$folder")
  board_url=$(BOARD_DB_SETTINGS=${BOARD_DB_SETTINGS--c fsync=off} bash "$board_source/scripts/board-db.sh" start "$folder") ||
    fail "PostgreSQL did not start"
}

# board_serve LOG [OPTION...]: serve on $board_url and a free port, its
# output in LOG, waited for (a minute at most) by its ready file; sets
# $board_address (http://127.0.0.1:PORT, no slash) and $board_port.
board_serve() {
  local log=$1 ready
  shift
  ready=$(mktemp -u "$log.ready.XXXXXX")
  DATABASE_URL=$board_url "$board" serve --port 0 --ready-file "$ready" "$@" >"$log" 2>&1 </dev/null &
  board_pids+=($!)
  local pid=$! end=$((SECONDS + 60))
  until [ -s "$ready" ]; do
    kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ] || fail "the server did not start: $(cat "$log")"
    sleep 0.05
  done
  board_address=$(cat "$ready") && rm -f "$ready"
  board_address=${board_address%/} board_port=${board_address##*:}
}

# board_workers LOG N [OPTION...]: N workers on $board_url, the game in
# $board_source, their output added to LOG; sets $board_worker_pids.
board_workers() {
  local log=$1 n=$2
  shift 2
  board_worker_pids=()
  for _ in $(seq "$n"); do
    DATABASE_URL=$board_url "$board" worker --game-dir "$board_source" "$@" >>"$log" 2>&1 </dev/null &
    board_worker_pids+=($!)
    board_pids+=($!)
  done
}

# board_stop: the programs (SIGTERM, then waited for), then the clusters.
board_stop() {
  [ ${#board_pids[@]} -eq 0 ] || { kill -TERM "${board_pids[@]}" 2>/dev/null; wait "${board_pids[@]}" 2>/dev/null; } || true
  local folder
  for folder in "${board_clusters[@]}"; do
    bash "$board_source/scripts/board-db.sh" stop "$folder" >/dev/null 2>&1 || true
    rm -rf "$folder"
  done
  board_pids=() board_clusters=()
}
