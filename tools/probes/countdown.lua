-- Countdown formats and progress, checked from outside:
--   SecondHour 45 125 3725 90061 -> 0:00:45 0:02:05 1:02:05 25:01:01
--   SecondDay 90061 -> 1:01:01:01; progress with a total of 0 is 1.
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local go = GameObject.New("ProbeCountdown", "RectTransform")
go:AddComponent("Text")
local c = go:AddComponent("CountDownTimer")
c.isChinese = false
c.timeFormat = CountDownTimer.TimerFormat.SecondHour
local shown = {}
for _, s in ipairs({45, 125, 3725, 90061}) do shown[#shown + 1] = c:FormatTime(s) end
print("SecondHour", table.concat(shown, " "))
c.timeFormat = CountDownTimer.TimerFormat.SecondDay
print("SecondDay", c:FormatTime(90061))
c:StartTimer(0, 0)
coroutine.start(function()
  for _ = 1, 12 do coroutine.step() end
  print("progress", c.progress)
end)
