-- A text at alpha 0.5 with a colour tag: the tag gets the alpha digits 7f,
-- the same characters in plain text stay as they are.
-- Run: build/src/client/client --offline --data data --frames 3 --lua tools/probes/alpha_adapter.lua
local go = GameObject.New("Probe_AlphaText")
local text = go:AddComponent("Text")
text:SetColor(1, 1, 1, 0.5)
text.text = "<color=#ff0000>red</color> and color=#ff0000 as typed"
local adapter = go:AddComponent("TextAlphaAdapter")
coroutine.start(function()
  coroutine.step(); coroutine.step()
  print("text", text.text)
  local want = "<color=#ff00007f>red</color> and color=#ff0000 as typed"
  print((text.text == want and "PASS " or "FAIL ") .. "the tag turns into color=#ff00007f, the plain text stays")
end)
