-- Acceptance: the login server list shows a blurred still of the screen.
--   client --offline --data data --screen 1920x1080 --frames 2400 --dt 0.05 \
--          --sdk-scenario tools/probes/login_blur.json --lua tools/probes/login_blur.lua
-- The platform signs the player in (the scenario answers the sign-in), it
-- taps the server selection and checks
-- the still behind the list: a quarter of the screen on each side, mounted as
-- the list node's first child, and different from the same screen captured
-- without the blur. Both stills are written as PNG under the temporary folder.
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local kPanel = "ui_login_panel"
local kSelect = kPanel .. "/Node_SwitchServer/Button_SelectServer"
local kList = kPanel .. "/Node_SelectServer"
local dir = os.getenv("TMPDIR") or "/tmp"

local function Shown(path)
  local go = GameObject.Find(path)
  if go and go.activeInHierarchy then return go end
  return nil
end
local function WaitShown(path, limit)
  local waited = 0
  while not Shown(path) do
    if waited >= limit then return nil end
    coroutine.wait(0.1)
    waited = waited + 0.1
  end
  return Shown(path)
end
local function Read(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local s = f:read("*a")
  f:close()
  return s
end
-- Width and height from a PNG's header chunk.
local function PngSize(s)
  local function u32(i)
    local a, b, c, d = s:byte(i, i + 3)
    return ((a * 256 + b) * 256 + c) * 256 + d
  end
  return u32(17), u32(21)
end
local function Verdict(ok, why)
  print((ok and "[probe] login blurred backdrop: pass" or "[probe] login blurred backdrop: FAIL") .. (why and (" (" .. why .. ")") or ""))
end

coroutine.start(function()
  if not WaitShown(kPanel, 120) then return Verdict(false, "no login screen") end
  -- The platform signs the player in when the screen asks.
  local select = WaitShown(kSelect, 20)
  if not select then return Verdict(false, "no server selection button") end
  coroutine.wait(0.5)
  -- A tap where the player sees the button; the demo's own panel may lie
  -- over the login screen, and then the button is pressed as its click.
  if not Input.TapObject(select) then
    local button = select:GetComponent("Button")
    if not button then return Verdict(false, "the selection has no button") end
    print("[probe] the button is covered: pressing it")
    button:Press()
  end
  local list = WaitShown(kList, 5)
  if not list then return Verdict(false, "the server list never showed") end
  local w, h = BlurShotManager.ShotWidth, BlurShotManager.ShotHeight
  local first = list.transform.childCount > 0 and list.transform:GetChild(0).gameObject.name or "none"
  local stamp = tostring(os.time()) .. "_" .. tostring(math.random(100000))
  local blurredPath = dir .. "/zq_login_blurred_" .. stamp .. ".png"
  local stillPath = dir .. "/zq_login_still_" .. stamp .. ".png"
  BlurShotManager.WritePng(blurredPath)
  -- The same screen (the list hidden again), down-sampled alike, no blur.
  list:SetActive(false)
  BlurShotManager.Lua_Snapshot(2, 0, 0)
  list:SetActive(true)
  BlurShotManager.WritePng(stillPath)
  local blurred, still = Read(blurredPath), Read(stillPath)
  if not blurred or not still then return Verdict(false, "the stills were not written") end
  local pw, ph = PngSize(blurred)
  print(string.format("[probe] shot %d x %d (png %d x %d), first child of the list %s", w, h, pw, ph, first))
  print("[probe] blurred still: " .. blurredPath .. ", unblurred: " .. stillPath)
  local ok = w == 480 and h == 270 and pw == 480 and ph == 270 and first == "UI_BlurBackgroundShot(Clone)" and blurred ~= still
  Verdict(ok, blurred == still and "the stills are the same" or nil)
end)
