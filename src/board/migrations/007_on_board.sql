-- What "on the board" means, said once: a run verified and not hidden.
-- Every statement and trigger asks on_board(status, hidden_reason). A
-- function of one SQL expression, immutable and not strict, is written into
-- the statement that calls it before it is planned, so the partial indexes
-- whose predicates spell the same condition still serve.
CREATE FUNCTION on_board(status text, hidden_reason text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT status = 'verified' AND hidden_reason IS NULL
$$;

-- The counts of 006, by on_board.
CREATE OR REPLACE FUNCTION count_board_changes() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public AS $$
DECLARE
    scores integer[];
    changes integer[];
    touched bigint;
BEGIN
    IF TG_OP = 'TRUNCATE' THEN
        DELETE FROM score_counts;
        DELETE FROM score_band_counts;
        PERFORM pg_notify('vexlo_board', '');
        RETURN NULL;
    ELSIF TG_OP = 'INSERT' THEN
        SELECT array_agg(score) FILTER (WHERE race = 'classic'), array_agg(1) FILTER (WHERE race = 'classic'),
               count(*)
        INTO scores, changes, touched
        FROM new_runs WHERE on_board(status, hidden_reason);
    ELSIF TG_OP = 'DELETE' THEN
        SELECT array_agg(score) FILTER (WHERE race = 'classic'), array_agg(-1) FILTER (WHERE race = 'classic'),
               count(*)
        INTO scores, changes, touched
        FROM old_runs WHERE on_board(status, hidden_reason);
    ELSE
        SELECT array_agg(score) FILTER (WHERE race = 'classic'), array_agg(change) FILTER (WHERE race = 'classic'),
               count(*)
        INTO scores, changes, touched FROM (
            SELECT score, race, 1 AS change FROM new_runs WHERE on_board(status, hidden_reason)
            UNION ALL
            SELECT score, race, -1 FROM old_runs WHERE on_board(status, hidden_reason)) c;
    END IF;
    IF touched = 0 THEN
        RETURN NULL;
    END IF;
    PERFORM pg_notify('vexlo_board', '');
    IF scores IS NULL THEN
        RETURN NULL;
    END IF;
    INSERT INTO score_counts AS s (score, runs)
        SELECT score, sum(change) FROM unnest(scores, changes) AS c(score, change)
        GROUP BY score HAVING sum(change) <> 0 ORDER BY score
    ON CONFLICT (score) DO UPDATE SET runs = s.runs + excluded.runs;
    INSERT INTO score_band_counts AS s (band, runs)
        SELECT score / 1000, sum(change) FROM unnest(scores, changes) AS c(score, change)
        GROUP BY score / 1000 HAVING sum(change) <> 0 ORDER BY score / 1000
    ON CONFLICT (band) DO UPDATE SET runs = s.runs + excluded.runs;
    RETURN NULL;
END $$;
