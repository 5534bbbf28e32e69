-- With --screen 2340x1080 a panel is fitted into a 2:1 area and its marked
-- elements go back out to the screen edges by the side inset (62.5).
-- Run: build/src/client/client --offline --data data --screen 2340x1080 --frames 60 --lua tools/probes/wide_screen.lua
coroutine.start(function()
  local panel = nil
  ClientFramework.PanelManager.CreatePanel("UI_WideScreen_Panel", function(_, go) panel = go end, {})
  for _ = 1, 60 do
    if panel then break end
    coroutine.step()
  end
  if not panel then return print("FAIL the wide-screen panel was instantiated") end
  local function edges(name)
    local r = panel.transform:Find(name).gameObject.rectTransform
    return r.offsetMin.x, r.offsetMax.x
  end
  local cases = {{"Btn_Back", "LEFT", -162.5, 37.5}, {"Btn_Menu", "RIGHT", -37.5, 162.5},
                 {"Bar_Top", "LEFT_AND_RIGHT", -162.5, 162.5}}
  for _, c in ipairs(cases) do
    local l, r = edges(c[1])
    print(c[2], l, r)
    print(((math.abs(l - c[3]) < 1e-3 and math.abs(r - c[4]) < 1e-3) and "PASS " or "FAIL ") ..
          c[2] .. " ends with " .. c[3] .. " and " .. c[4])
  end
end)
