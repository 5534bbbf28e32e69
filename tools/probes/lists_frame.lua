-- Probe (client --offline --data data --frames 3000 --dt 0.016666668 --lua tools/probes/lists_frame.lua): lists made
-- by a script from the shipped templates under the real UI root, driven by injected input: the recycling lists
-- report a rest after a drag and after a tap; a paged scroll rests on a page after a drag; its right arrow with
-- the current page outside the pages does nothing; a refresh fills every bound item; the grouped list's
-- RefreshAll fills each shown object once; the variable-size list gives scripts its scroll rectangle; a tab
-- strip starts with its first tab under the selected tint.
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local rm = ClientFramework.LuaHelper.GetResManager()
local canvas = GameObject.Find("UICanvas")
local function make(name) return GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/" .. name), canvas.transform) end
local function drag(go, dy)
  local p = Input.ScreenPointOf(go)
  Input.InjectPointerDown(0, p[1], p[2])
  coroutine.step()
  for f = 1, 10 do
    Input.InjectPointerMove(0, p[1], p[2] + dy * f)
    coroutine.step()
  end
  Input.InjectPointerUp(0, p[1], p[2] + dy * 10)
end
local function tap(go)
  local p = Input.ScreenPointOf(go)
  Input.InjectPointerDown(0, p[1], p[2])
  coroutine.step()
  Input.InjectPointerUp(0, p[1], p[2])
end
-- Steps until done() holds (at most 400 frames), then 30 frames more.
local function settle(done)
  for _ = 1, 400 do
    if done() then break end
    coroutine.step()
  end
  coroutine.step(30)
end

coroutine.start(function()
  coroutine.step()
  -- The fixed-size list: a rest after a drag, then after a tap.
  local warp = make("UI_WarpList")
  local list = warp:GetComponent("UIWarpContent")
  local begins, stops, fills = 0, 0, 0
  list.onBeginDragLua = function() begins = begins + 1 end
  list.onStopLua = function() stops = stops + 1 end
  list.onInitializeItemLua = function() fills = fills + 1 end
  list:Init(100)
  coroutine.step(2)
  drag(warp, 30)
  settle(function() return stops > 0 end)
  print(string.format("warp list after a drag\tbegins %d stops %d", begins, stops))
  tap(warp)
  settle(function() return stops > 1 end)
  print(string.format("warp list after a tap\tbegins %d stops %d", begins, stops))

  -- A refresh fills every bound item, and one already due stays due.
  fills = 0
  list:UpdateItem(list.GetCurrentScrollPerLineIndex * list.maxPerLine + 1)
  coroutine.step()
  local afterUpdate = fills
  fills = 0
  list:UpdateItem(list.GetCurrentScrollPerLineIndex * list.maxPerLine + 1)
  list:Refresh()
  local inRefresh = fills
  fills = 0
  coroutine.step()
  print(string.format("warp list refills\tUpdateItem %d, Refresh %d then %d", afterUpdate, inRefresh, fills))
  GameObject.Destroy(warp)

  -- The grouped list: a rest after a drag; RefreshAll fills each shown object once.
  local groupObj = make("UI_GroupList")
  local group = groupObj:GetComponent("UIGroupWarpContent")
  local gstops, headers, items = 0, 0, 0
  group.onStopLua = function() gstops = gstops + 1 end
  group.onInitializeItemLua = function(obj, template)
    if template == "Header" then headers = headers + 1 else items = items + 1 end
  end
  group:Init({12, 12})
  group:ClickHeader(0)
  coroutine.step(2)
  drag(groupObj, 30)
  settle(function() return gstops > 0 end)
  print(string.format("group list after a drag\tstops %d", gstops))
  local shownHeaders, shownItems = 0, 0
  local content = groupObj.transform:Find("Viewport/Content")
  for i = 0, content.childCount - 1 do
    local g = content:GetChild(i).gameObject
    if g.activeSelf then
      if string.sub(g.name, 1, 6) == "Header" then shownHeaders = shownHeaders + 1 else shownItems = shownItems + 1 end
    end
  end
  headers, items = 0, 0
  group:RefreshAll()
  print(string.format("group RefreshAll\theaders %d of %d shown, items %d of %d shown", headers, shownHeaders, items,
                      shownItems))
  GameObject.Destroy(groupObj)

  -- The paged scroll over a list of ten lines: a drag to the middle rests on page 1.
  local pagesObj = make("UI_WarpList")
  pagesObj:GetComponent("UIWarpContent"):Init(30)
  local pager = pagesObj:AddComponent("PageScrollTool")
  pager:InitPages(3)
  local bar = pagesObj.transform:Find("Scrollbar").gameObject:GetComponent("Scrollbar")
  coroutine.step(2)
  drag(pagesObj, 22)
  coroutine.step(300)
  print(string.format("paged scroll after a drag\tvalue %.3f page %d", bar.value, pager.currentPage))
  pager:SetSelectPage(3)
  local before = bar.value
  pager:OnRightClick()
  coroutine.step(60)
  print(string.format("paged scroll right arrow from page 3 of 3\t%s", bar.value == before and "stays" or "moves"))
  GameObject.Destroy(pagesObj)

  -- The variable-size list's scroll rectangle, as scripts read it.
  local diffObj = make("UI_GroupList")
  local diff = diffObj:AddComponent("UIDiffSizeWarpContent")
  print("variable-size list _ScrollRect\t" .. (diff._ScrollRect ~= nil and "ReScrollRect" or "nil"))
  GameObject.Destroy(diffObj)

  -- Tab strips: the first tab of each shows its page under the selected tint.
  local tabs = make("UI_Tabs")
  coroutine.step()
  for _, strip in ipairs({"StripA", "StripB"}) do
    local tab = tabs.transform:Find(strip .. "/Tab0")
    local c = tab.gameObject:GetComponent("Image").color
    print(string.format("tabs %s first tab\tpage %s, tint %.2f %.2f %.2f", strip,
                        tab:Find("Page").gameObject.activeSelf and "shown" or "hidden", c[1], c[2], c[3]))
  end
end)
