-- 300 scene switches (town, home, town, ...) with the resident set printed
-- after the first tour and every 50 switches: it must stay flat.
-- build/src/client/client --offline --frames 200000 --lua tools/probes/scene_switch_rss.lua
require("Base/SceneFlow")
local function rss()
  local f = io.open("/proc/self/status")
  if not f then return -1 end
  local t = f:read("*a")
  f:close()
  return tonumber(t:match("VmRSS:%s+(%d+)"))
end
local n = 0
local function step()
  n = n + 1
  if n == 2 or n % 50 == 0 then print(string.format("switch %d rss %d KiB lua %d KiB", n, rss(), collectgarbage("count"))) end
  if n >= 300 then local t = os.clock() collectgarbage("collect") print(string.format("done; a collection takes %.2f ms", (os.clock() - t) * 1000)) return end
  SceneFlow.Goto(n % 2 == 1 and SceneFlow.HOME or SceneFlow.TOWN, function() SceneFlow.After(0, step) end)
end
SceneFlow.Goto(SceneFlow.TOWN, function() SceneFlow.After(0, step) end)
