-- Probe (client --offline --data data --frames 120 --dt 0.016666668 --lua tools/probes/lists_warp.lua): a 10,000-item fixed-size list, 3 per line, dragged for 60 frames; a jump to item 9,999; aiming a list with as many lines as visible ones; an AngleBounds in text.
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local rm = ClientFramework.LuaHelper.GetResManager()
local proto = rm:LoadPrefabFromResource("UIPrefab/UI_WarpList")
local canvas = GameObject.Find("UICanvas")
local go = GameObject.Instantiate(proto, canvas.transform)
local list = go:GetComponent("UIWarpContent")
local filled = {}
list.onInitializeItemLua = function(obj, index) filled[#filled + 1] = index end
list:Init(10000)
local function live()
  local c, n = list.content, 0
  for i = 0, c.childCount - 1 do if c:GetChild(i).gameObject.activeSelf then n = n + 1 end end
  return n
end
local function shown()
  local c, set = list.content, {}
  for i = 0, c.childCount - 1 do
    local g = c:GetChild(i).gameObject
    if g.activeSelf then set[tonumber(string.sub(g.name, 5))] = true end
  end
  return set
end
coroutine.start(function()
  coroutine.step()
  filled = {}
  local before = shown()
  local p = Input.ScreenPointOf(go)
  Input.InjectPointerDown(0, p[1], p[2] - 200)
  coroutine.step()
  local maxLive, refilled = 0, 0
  for f = 1, 60 do
    Input.InjectPointerMove(0, p[1], p[2] - 200 + 40 * f)
    coroutine.step()
    maxLive = math.max(maxLive, live())
    for _, i in ipairs(filled) do if before[i] then refilled = refilled + 1 end end
    filled = {}
    before = shown()
  end
  Input.InjectPointerUp(0, p[1], p[2] + 2200)
  print(string.format("live cells at most %d (viewCount x 3 = %d); fills of cells already in view: %d; first line %d",
                      maxLive, list.viewCount * 3, refilled, list.GetCurrentScrollPerLineIndex))
  list:AimAtFirstPos(10000)
  local s = shown()
  print("after the jump to item 9,999 in the same frame: shown " .. tostring(s[9999] == true))
  local small = GameObject.Instantiate(proto, canvas.transform):GetComponent("UIWarpContent")
  small.maxPerLine = 1
  small.offsetForVisible = 0
  small:Init(5)
  small:AimAtFirstPos(3)
  local pos = small.gameObject:GetComponent("ReScrollRect").verticalNormalizedPosition
  print("ScrollToOffset with as many items as visible ones: " .. tostring(pos) .. (pos ~= pos and " (nan)" or " (a number)"))
  print(AngleBounds(5, 15):ToString())
end)
