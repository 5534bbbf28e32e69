-- Probe (client --offline --data data --frames 400 --dt 0.016666668 --lua tools/probes/lists_widgets.lua): grouped lists on one
-- template, a variable-size list of alternating long and short items, a fresh map value, a pager of no pages,
-- two tab strips (UIPrefab/UI_Tabs).
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local rm = ClientFramework.LuaHelper.GetResManager()
local canvas = GameObject.Find("UICanvas")
local groupProto = rm:LoadPrefabFromResource("UIPrefab/UI_GroupList")
local a = GameObject.Instantiate(groupProto, canvas.transform)
local b = GameObject.Instantiate(groupProto, canvas.transform)
local ga, gb = a:GetComponent("UIGroupWarpContent"), b:GetComponent("UIGroupWarpContent")
ga:Init({4, 3}); ga:ClickHeader(0)
gb:Init({5}); gb:ClickHeader(0)
local function activeChildren(list)
  local c, n = list.gameObject.transform:Find("Viewport/Content"), 0
  for i = 0, c.childCount - 1 do if c:GetChild(i).gameObject.activeInHierarchy then n = n + 1 end end
  return n
end
local before = activeChildren(ga)
GameObject.Destroy(b)

-- A variable-size list of 400 items, long and short by turns.
local v = GameObject.Instantiate(groupProto, canvas.transform)
local cell = v.transform:Find("Item").gameObject
local list = v:AddComponent("UIDiffSizeWarpContent")
list.itemPrefab = cell
list.needMoveTop = false
list.spacing = Vector2.New(0, 4)
for i = 0, 399 do list:AddItem(i, Vector2.New(600, (i % 2 == 0) and 180 or 40)) end
local sizes = {}
for i, r in ipairs(list.lstData) do sizes[i - 1] = r.itemSize.y end
local function overlaps()
  local c = list._Content
  local cells = {}
  for i = 0, c.childCount - 1 do
    local g = c:GetChild(i).gameObject
    if g.activeSelf then
      local index = tonumber(string.sub(g.name, 5))
      if index then cells[#cells + 1] = {index = index, top = g.transform.position.y} end
    end
  end
  table.sort(cells, function(x, y) return x.index < y.index end)
  local bad = 0
  for k = 2, #cells do
    local prev, cur = cells[k - 1], cells[k]
    -- a cell's bottom (top minus its own height) may not reach below the next one's top
    local scale = canvas.transform.localScale.y
    if (prev.top - cur.top) / scale < sizes[prev.index] - 0.01 then bad = bad + 1 end
  end
  return bad, #cells
end

coroutine.start(function()
  coroutine.step()
  print(string.format("grouped: the first list shows %d objects before and %d after the second is destroyed",
                      before, activeChildren(ga)))
  local p = Input.ScreenPointOf(v)
  local worst, seen = 0, 0
  for round = 1, 2 do
    for _, dir in ipairs({1, -1}) do
      Input.InjectPointerDown(0, p[1], p[2])
      coroutine.step()
      for f = 1, 40 do
        Input.InjectPointerMove(0, p[1], p[2] + dir * 60 * f)
        coroutine.step()
        local bad, n = overlaps()
        worst = math.max(worst, bad); seen = math.max(seen, n)
      end
      Input.InjectPointerUp(0, p[1], p[2] + dir * 2400)
      coroutine.step()
    end
  end
  print(string.format("variable-size: %d overlapping neighbours over four drags (up to %d cells shown)", worst, seen))
  local map = GameObject.New("Map"):AddComponent("DungeonMapPect")
  print("DungeonMapPect.AreaPect " .. map.AreaPect)
  local pages = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_WarpList"), canvas.transform)
  local pager = pages:AddComponent("PageScrollTool")
  pager:InitPages(0)
  local q = Input.ScreenPointOf(pages)
  local lowest = 0
  Input.InjectPointerDown(0, q[1], q[2])
  coroutine.step()
  for f = 1, 10 do Input.InjectPointerMove(0, q[1], q[2] + 30 * f); coroutine.step() end
  Input.InjectPointerUp(0, q[1], q[2] + 300)
  for f = 1, 60 do coroutine.step(); lowest = math.min(lowest, pager.currentPage) end
  print("paged scroll of zero pages: lowest page reported " .. lowest)
  GameObject.Destroy(pages)
  GameObject.Destroy(v)
  GameObject.Destroy(a)
  coroutine.step()
  -- Two tab strips: a tap on the second tab of each, the first strip first.
  local tabs = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_Tabs"), canvas.transform)
  coroutine.step()
  local function tab(strip, i) return tabs.transform:Find(strip .. "/Tab" .. i).gameObject end
  local function page(strip, i) return tabs.transform:Find(strip .. "/Tab" .. i .. "/Page").gameObject end
  Input.TapObject(tab("StripA", 1))
  coroutine.step(2)
  local aShown = page("StripA", 1).activeSelf and not page("StripA", 0).activeSelf
  Input.TapObject(tab("StripB", 1))
  coroutine.step(2)
  local bShown = page("StripB", 1).activeSelf and not page("StripB", 0).activeSelf
  print(string.format("tabs: first strip's tab 1 %s after the second strip's tab 1 was selected (second strip %s)",
                      (aShown and page("StripA", 1).activeSelf) and "still selected" or "DESELECTED",
                      bShown and "switched" or "NOT switched"))
end)
