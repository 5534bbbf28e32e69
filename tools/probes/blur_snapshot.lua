-- Acceptance: a blurred snapshot on a 1920 x 1080 screen.
--   client --offline --data data --screen 1920x1080 --frames 4 --lua tools/probes/blur_snapshot.lua
-- Lua_Snapshot(2, 0, 2) holds a 480 x 270 texture; Lua_Mount shows it under a
-- parent; Lua_Remove releases it and destroys the mounted copy (at the end of
-- the frame, as the engine destroys objects).
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
BlurShotManager.Lua_Snapshot(2, 0, 2)
local w, h = BlurShotManager.ShotWidth, BlurShotManager.ShotHeight
print(string.format("[probe] shot %d x %d", w, h))
local canvas = GameObject.Find("UICanvas")
local parent = GameObject.New("ProbePanel")
if canvas then parent.transform:SetParent(canvas.transform) end
BlurShotManager.Lua_Mount(parent, 0)
local mounted = BlurShotManager.MountedShot
print("[probe] mounted copy: " .. tostring(mounted and mounted.name))
BlurShotManager.Lua_Remove()
local released = BlurShotManager.ShotWidth == 0 and BlurShotManager.MountedShot == nil
coroutine.start(function()
  coroutine.step(1)
  local gone = mounted ~= nil and parent.transform.childCount == 0
  print(string.format("[probe] after Lua_Remove: texture released %s, copy destroyed %s", tostring(released), tostring(gone)))
  local ok = w == 480 and h == 270 and mounted ~= nil and released and gone
  print(ok and "[probe] blur snapshot: pass" or "[probe] blur snapshot: FAIL")
end)
