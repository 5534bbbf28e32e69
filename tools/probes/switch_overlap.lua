-- Acceptance (run with --frames 500): two transitions one second apart each
-- complete once; ReleaseAll mid-transition removes the host at once.
local sw = UI_SwitchScreen_Update.Instance
coroutine.start(function()
  coroutine.step(10)
  local first, second, third = 0, 0, 0
  sw:DoCaptureAndPlay(0.5, 1.3, false, function() first = first + 1 end)   -- 3 s with the 1.2 s clip
  coroutine.wait(1.0)
  sw:DoCaptureAndPlay(0.5, 1.3, false, function() second = second + 1 end)
  coroutine.wait(3.5)
  print(string.format("overlap: first %d, second %d", first, second))
  sw:DoCaptureAndPlay(0.5, 0.3, false, function() third = third + 1 end)
  coroutine.wait(0.5)
  UI_SwitchScreen_Update.ReleaseAll()
  print(string.format("after ReleaseAll: host %s", tostring(GameObject.Find("UI_SwitchScreen_Update") ~= nil)))
  coroutine.wait(2.5)
  print(string.format("released transition's completion runs %d", third))
end)
