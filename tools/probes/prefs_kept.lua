-- Probe: what the client kept of a preferences file at its start. Run it on a persistent folder whose
-- prefs.json holds, beside the entry "Kept" (the JSON text "kept"), a number beyond double range:
--   mkdir -p /tmp/p && printf '%s' '{"entries":{"X":{"type":"float","value":1e400},
--     "Kept":{"type":"string","value":"\"kept\""}},"format":1}' > /tmp/p/prefs.json
--   client --offline --data data --persistent /tmp/p --frames 5 --dt 0.016666668 --lua tools/probes/prefs_kept.lua
-- The client starts, keeps "Kept", leaves "X" out and keeps the file as it was as prefs.json.corrupt.
print(string.format("prefs\tKept %s\tX %s", tostring(TypedPrefs.Get("Kept")),
                    TypedPrefs.HasKey("X") and "kept" or "left out"))
