-- Probe: preferences set by a script are read back at once, and the file holds the newest of them
-- once the client has quit (the frame only hands the file's content to the background writer).
--   client --offline --data data --persistent /tmp/p --frames 1 --dt 0.016666668 --lua tools/probes/prefs_saves.lua
--   then /tmp/p/prefs.json holds "Saved" as "\"newest\"" and "Big" as 200,000 x's in quotes.
local read = {}
for i = 1, 20 do
  TypedPrefs.Set("Saved", "value " .. i)
  read[#read + 1] = tostring(TypedPrefs.Get("Saved"))
end
TypedPrefs.Set("Saved", "newest")
TypedPrefs.Set("Big", string.rep("x", 200000))
print(string.format("prefs\tread %s\t%s\tSaved %s", read[1], read[20], tostring(TypedPrefs.Get("Saved"))))
io.stdout:flush()
