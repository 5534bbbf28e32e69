-- Acceptance: a shrink text in the running client's UI reads VisibleLines
-- above 0 once a frame has rebuilt its mesh (before any frame it reads 0).
--   client --offline --data data --dt 0.016666668 --frames 10 --lua tools/probes/shrink_text.lua
local root = GameObject.Find("GUIRoot") or GameObject.Find("UICanvas")
local go = GameObject.New("ProbeShrink", "RectTransform")
go.transform:SetParent(root.transform)
go:GetComponent("RectTransform").sizeDelta = Vector2.New(240, 90)
local t = go:AddComponent("ShrinkText")
t.resizeTextForBestFit = true
t.text = "a label that shrinks to fit its box"
print("shrinkBefore", t.VisibleLines)
coroutine.start(function()
  coroutine.step(2)
  print("shrinkShown", t.VisibleLines > 0)
end)
