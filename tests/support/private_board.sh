# Sourced by the scripts that need a score server of their own: private
# PostgreSQL clusters (scripts/board-db.sh), vexlo-board serve and workers
# on them. Everything started here is stopped by board_stop, which the
# script calls from its EXIT trap. Needs $board (the vexlo-board program)
# and $board_source (the source tree); calls the script's `fail`.
board_pids=()
board_clusters=()

# board_database: a new cluster in a folder of its own (one the user
# postgres may enter, as board-db.sh asks when run as root), started; sets
# $board_url, its DATABASE_URL. Without durability unless BOARD_DB_SETTINGS
# says otherwise: it lives as long as the test.
board_database() {
  local folder
  folder=$(mktemp -d /tmp/vexlo-board-db.XXXXXX)
  chmod 755 "$folder"
  board_clusters+=("$folder")
  board_url=$(BOARD_DB_SETTINGS=${BOARD_DB_SETTINGS--c fsync=off} bash "$board_source/scripts/board-db.sh" start "$folder") ||
    fail "PostgreSQL did not start"
}

# board_serve LOG [OPTION...]: vexlo-board serve on $board_url and a free
# port, its output in LOG; waits (a minute at most) for the address it
# writes to its ready file. Sets $board_address (http://127.0.0.1:PORT, no
# slash) and $board_port.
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
  board_address=$(cat "$ready")
  board_address=${board_address%/}
  board_port=${board_address##*:}
  rm -f "$ready"
}

# board_workers LOG N [OPTION...]: N workers on $board_url, the game's data
# read from $board_source, their output added to LOG. Sets
# $board_worker_pids.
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
  board_pids=()
  board_clusters=()
}
