-- Whom a name belongs to, said once: whether a run of that name (by either
-- of its keys, skeleton and look) under that player key (the SHA-256 of
-- it, or null for none) is refused because another player's key claimed
-- the name, and the name's ban, if any. Asked when a run is submitted,
-- before it is stored, and again when it is verified: a run verified
-- meanwhile may have claimed the name. Always one row.
CREATE FUNCTION name_standing(name_skeleton text, name_look text, run_player_key bytea,
                              OUT taken boolean, OUT banned_reason text)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT coalesce(bool_or(n.player_key IS NOT NULL AND n.player_key IS DISTINCT FROM run_player_key), false),
           max(n.banned_reason)
    FROM names n WHERE n.skeleton = name_skeleton OR n.look = name_look
$$;
