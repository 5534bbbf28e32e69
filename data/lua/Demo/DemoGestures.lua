-- The demo's fingers on a scene, through the engine's injected touches as a
-- player's would come: a pan across the screen, a pinch of two fingers
-- spreading apart, and a tap where a scene object stands, which the
-- scripts' tap bridge (GestureKitForLua) turns into a call with the object
-- hit. Nothing runs it at boot: a caller with a scene up calls Run.

DemoGestures = DemoGestures or {}
local M = DemoGestures

M.kClickKey = "DemoGestures"

local function Frame()
  coroutine.step(1)
end

-- Injected touches apply at the start of the next frame, and the gesture
-- hub may run after this script in that frame: two frames see them through.
local function Settle()
  coroutine.step(2)
end

-- One finger from (x, y) by (dx, dy) in `steps` moves, a frame each.
function M.Pan(x, y, dx, dy, steps)
  Input.InjectPointerDown(0, x, y)
  Frame()
  for i = 1, steps do
    Input.InjectPointerMove(0, x + dx * i / steps, y + dy * i / steps)
    Frame()
  end
  Input.InjectPointerUp(0, x + dx, y + dy)
  Frame()
end

-- Two fingers on a level line through (cx, cy), `from` pixels apart at the
-- start and `to` at the end.
function M.Pinch(cx, cy, from, to, steps)
  Input.InjectPointerDown(0, cx - from / 2, cy)
  Input.InjectPointerDown(1, cx + from / 2, cy)
  Frame()
  local half = from / 2
  for i = 1, steps do
    half = (from + (to - from) * i / steps) / 2
    Input.InjectPointerMove(0, cx - half, cy)
    Input.InjectPointerMove(1, cx + half, cy)
    Frame()
  end
  Input.InjectPointerUp(0, cx - half, cy)
  Input.InjectPointerUp(1, cx + half, cy)
  Frame()
end

function M.Tap(x, y)
  Input.InjectPointerDown(0, x, y)
  Frame()
  Input.InjectPointerUp(0, x, y)
  Settle()
end

-- Pans, pinches and taps the scene that cameraObject shows; the tap lands
-- at (tapX, tapY). onDone gets the names of the objects the tap hit, in order.
function M.Run(cameraObject, tapX, tapY, onDone)
  local hits = {}
  GestureKitForLua.SetMainCamera(cameraObject)
  GestureKitForLua.AddClick(M.kClickKey, function(go)
    hits[#hits + 1] = go.name
    Debug.Log("[DemoGestures] the tap hit " .. go.name)
  end)
  coroutine.start(function()
    local w, h = Screen.width, Screen.height
    Debug.Log("[DemoGestures] pan")
    M.Pan(w * 0.3, h * 0.5, w * 0.3, 0, 10)
    Debug.Log("[DemoGestures] pinch")
    M.Pinch(w * 0.5, h * 0.5, w * 0.1, w * 0.4, 10)
    Debug.Log("[DemoGestures] tap")
    M.Tap(tapX, tapY)
    GestureKitForLua.RemoveClick(M.kClickKey)
    if onDone then onDone(hits) end
  end)
end
