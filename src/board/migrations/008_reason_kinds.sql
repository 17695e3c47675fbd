-- A rejected run's kind of reason, kept as the worker had it from the
-- verdict (board/verify/rejection.h), for the operators' figures. Runs
-- rejected before have theirs read from their words here, once; words that
-- match no kind are 'other'.
ALTER TABLE runs ADD COLUMN reason_kind text
    CHECK (reason_kind IN ('escape', 'unfinished', 'too_long', 'time_limit', 'memory_limit', 'not_a_key_script',
                           'same_game', 'name_taken', 'other'));

UPDATE runs SET reason_kind = CASE
    WHEN reason LIKE 'Escape ended the game%' THEN 'escape'
    WHEN reason LIKE 'the key script ended%' THEN 'unfinished'
    WHEN reason LIKE 'the game passed%' THEN 'too_long'
    WHEN reason LIKE 'the game took longer than the time limit%' THEN 'time_limit'
    WHEN reason LIKE 'the game needed more than the memory limit%' THEN 'memory_limit'
    WHEN reason LIKE 'not a key script%' THEN 'not_a_key_script'
    WHEN reason LIKE 'the same game as%' THEN 'same_game'
    WHEN reason LIKE 'this name belongs to another player%' THEN 'name_taken'
    ELSE 'other' END
WHERE status = 'rejected';

ALTER TABLE runs ADD CHECK ((status = 'rejected') = (reason_kind IS NOT NULL));
