-- The countdown label's last frame shows "00 : 00", never negatives.
local go = GameObject.New("ProbeTimer", "RectTransform")
local text = go:AddComponent("Text")
local t = go:AddComponent("UITimer")
t.LeftTime = 0.05
t.AutoStart = true
coroutine.start(function()
  for _ = 1, 10 do coroutine.step() end
  print("timer", text.text)
end)
