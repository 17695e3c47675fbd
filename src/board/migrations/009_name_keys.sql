-- Runs stored before names had keys (002) get theirs once, here: the keys
-- are made by the program (ICU's spoof checker, board/names/player_name.h),
-- so this migration's work is a step of the program's, run right after
-- this file (board/db/migrate.cpp). From here every run is stored with its
-- name's keys, and a ban or a listing by name need not look for runs
-- without them.
SELECT 1;
