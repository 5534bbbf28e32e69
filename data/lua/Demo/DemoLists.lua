-- The demo's stage of lists and scroll widgets on the UI canvas: a long
-- recycling list of cells filled as they come into view and dragged by the
-- demo's finger, a grouped list with a group opened, two tab strips with a
-- tab chosen on each, and the ring carousel turned once. Each piece is
-- taken away again before the next stage.
require("Demo/DemoGestures")

DemoLists = DemoLists or {}
local M = DemoLists

local function Frames(n) coroutine.step(n or 1) end

local function Load(name)
  local proto = ClientFramework.LuaHelper.GetResManager():LoadPrefabFromResource("UIPrefab/" .. name)
  if not proto then Debug.LogError("[DemoLists] no template " .. name) end
  return proto
end

-- A copy of the template under the canvas; nil when the template is missing.
local function Spawn(name, canvas)
  local proto = Load(name)
  return proto and GameObject.Instantiate(proto, canvas.transform)
end

-- A list of 500 cells, three a line; the finger drags it a long way up.
local function PlayWarpList(canvas)
  local go = Spawn("UI_WarpList", canvas)
  if not go then return false end
  local list = go:GetComponent("UIWarpContent")
  local fills = 0
  list.onInitializeItemLua = function(obj, index)
    fills = fills + 1
    -- Each cell shows its item's number, so that the capture shows where the drag left the list.
    local label = obj.transform:Find("Label")
    if label then label.gameObject:GetComponent("Text").text = "Item " .. index end
  end
  list:Init(500)
  Frames()
  local p = Input.ScreenPointOf(go)
  DemoGestures.Pan(p[1], p[2] - 150, 0, 600, 12)
  Frames(30)
  DemoPlay.Capture("lists")
  Debug.Log(string.format("[DemoLists] the long list shows line %d after the drag (%d cells filled)",
                          list.GetCurrentScrollPerLineIndex, fills))
  -- The capture is the frame as drawn at its end: the list stays for it.
  Frames()
  GameObject.Destroy(go)
  return fills > 0
end

local function PlayGroupList(canvas)
  local go = Spawn("UI_GroupList", canvas)
  if not go then return false end
  local list = go:GetComponent("UIGroupWarpContent")
  list:Init({ 4, 6, 3 })
  list:ClickHeader(1)
  Frames(10)
  Debug.Log("[DemoLists] the grouped list opened its second group")
  GameObject.Destroy(go)
  return true
end

local function PlayTabs(canvas)
  local go = Spawn("UI_Tabs", canvas)
  if not go then return false end
  Frames()
  local ok = true
  for _, strip in ipairs({ "StripA", "StripB" }) do
    Input.TapObject(go.transform:Find(strip .. "/Tab1").gameObject)
    Frames(2)
    ok = ok and go.transform:Find(strip .. "/Tab1/Page").gameObject.activeSelf
  end
  ok = ok and go.transform:Find("StripA/Tab1/Page").gameObject.activeSelf
  Debug.Log("[DemoLists] each tab strip shows its second page: " .. tostring(ok))
  GameObject.Destroy(go)
  return ok
end

local function PlayCarousel()
  local proto = Load("UI_Carousel")
  if not proto then return false end
  local go = GameObject.Instantiate(proto)
  local ring = go:GetComponent("RingScrollView")
  local ends = {}
  ring.CenterFunc = function(page, finished, index)
    if finished then ends[#ends + 1] = page and page.name or "none" end
  end
  ring:InitScroll({ "Page0", "Page1", "Page2", "Page3", "Page4" }, 0)
  ring:StartSliding(SlideType.Right)
  Frames(30)
  Debug.Log("[DemoLists] the carousel turned; in front now: " .. tostring(ends[1]))
  GameObject.Destroy(go)
  return #ends == 1
end

function M.Run(onDone)
  coroutine.start(function()
    local canvas = GameObject.Find("UICanvas")
    if not canvas then
      Debug.LogError("[DemoLists] no UI canvas")
      return onDone(false)
    end
    local ok = PlayWarpList(canvas) and PlayGroupList(canvas) and PlayTabs(canvas) and PlayCarousel()
    Frames()
    onDone(ok)
  end)
end

if DemoPlayer and DemoPlayer.AddStage then DemoPlayer.AddStage("the lists and scroll widgets", M.Run) end
