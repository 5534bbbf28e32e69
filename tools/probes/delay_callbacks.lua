-- Probe (client --offline --data data --frames 60 --dt 0.016666668 --lua tools/probes/delay_callbacks.lua): two plain
-- SetDelayCallBack on one object both run; of two under one id only the second runs.
local d = GameObject.New("ProbeDelay"):AddComponent("DelayTimeRemove")
local ran = {}
d:SetDelayCallBack(0.1, function() ran[#ran + 1] = "plain-a" end)
d:SetDelayCallBack(0.1, function() ran[#ran + 1] = "plain-b" end)
d:SetDelayCallBackById(0.1, function() ran[#ran + 1] = "id-first" end, 3)
d:SetDelayCallBackById(0.1, function() ran[#ran + 1] = "id-second" end, 3)
coroutine.start(function()
  coroutine.wait(0.5)
  print("delayed\t" .. table.concat(ran, ","))
end)
