-- The joystick template under a finger: touch its base, drag far beyond its
-- 80-unit radius to the right, read the axes, release, read them again.
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 120 --lua tools/probes/joystick.lua
local function check(what, ok) print((ok and "PASS " or "FAIL ") .. what) end
coroutine.start(function()
  local panel = nil
  ClientFramework.PanelManager.CreatePanel("UI_Joystick_Panel", function(_, go) panel = go end, {})
  for _ = 1, 60 do
    if panel then break end
    coroutine.step()
  end
  if not panel then return check("the joystick template was instantiated", false) end
  local base = Input.ScreenPointOf(panel.transform:Find("Bg").gameObject)
  Input.InjectTouch(0, Input.TouchPhase.Began, base[1], base[2])
  coroutine.step(); coroutine.step()
  Input.InjectTouch(0, Input.TouchPhase.Moved, base[1] + 20, base[2])
  coroutine.step(); coroutine.step()
  Input.InjectTouch(0, Input.TouchPhase.Moved, base[1] + 600, base[2])
  coroutine.step(); coroutine.step()
  local h, v = JoystickAxes.GetAxis("Horizontal"), JoystickAxes.GetAxis("Vertical")
  print("held", h, v)
  check("dragged right: Horizontal 1, Vertical 0", math.abs(h - 1) < 1e-4 and math.abs(v) < 1e-4)
  Input.InjectTouch(0, Input.TouchPhase.Ended, base[1] + 600, base[2])
  coroutine.step(); coroutine.step()
  h, v = JoystickAxes.GetAxis("Horizontal"), JoystickAxes.GetAxis("Vertical")
  print("released", h, v)
  check("released: both 0", h == 0 and v == 0)
end)
