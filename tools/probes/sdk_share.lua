-- Acceptance: a share writes "ScreenShot.png" in the persistent folder at the
-- screen's size before the share is asked for (the client logs
-- "[Share] the share menu is asked for with ..." when it is). The folder
-- comes from the environment (PROBE_PERSISTENT, the same as --persistent).
--   PROBE_PERSISTENT=DIR client --offline --frames 300 --persistent DIR --lua tools/probes/sdk_share.lua
local path = os.getenv("PROBE_PERSISTENT") .. "/ScreenShot.png"
os.remove(path)
local function be32(s, at)
  local a, b, c, d = string.byte(s, at, at + 3)
  return ((a * 256 + b) * 256 + c) * 256 + d
end
-- The sharing SDK's template comes with the bundles a few frames after the
-- scripts start; the share waits for it as a player's would.
coroutine.start(function()
  for _ = 1, 30 do coroutine.step() end
  ClientFramework.LuaHelper.GetVaskShareManager():OpenSomeChange({}, "Come and play",
    function()
      print("[probe] before the capture: file " .. (io.open(path, "rb") and "exists" or "absent"))
    end,
    function()
      local f = io.open(path, "rb")
      local png = f and f:read("*a") or ""
      if f then f:close() end
      print("[probe] after the capture: " .. #png .. " bytes, " .. be32(png, 17) .. "x" .. be32(png, 21) ..
            ", screen " .. Screen.width .. "x" .. Screen.height)
    end)
end)
