-- The layout readout panel opened the way a script opens a panel: its
-- description reads out where the close button sits, line by line, and
-- follows a rename and a move of the button on the next frame; a touch on
-- the button closes the panel.
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 120 --lua tools/probes/test_full_panel.lua
local kName = "UI_TestFull_Panel"

local function Lines(text)
  local out = {}
  for line in (text .. "\n"):gmatch("(.-)\n") do out[#out + 1] = line end
  return out
end

-- The numbers of a "p[x,y,z]" line.
local function Numbers(line)
  local out = {}
  for n in line:gmatch("[-%d.e+]+") do out[#out + 1] = tonumber(n) end
  return out
end

coroutine.start(function()
  local panel = nil
  ClientFramework.PanelManager.CreatePanel(kName, function(_, go) panel = go end, {})
  for _ = 1, 60 do
    if panel then break end
    coroutine.step()
  end
  if not panel then
    print("test full panel\tnever opened")
    return
  end
  coroutine.step(2)
  local desc = panel.transform:Find("Text_Desc").gameObject:GetComponent("Text")
  local close = panel.transform:Find("Button_Close").gameObject
  local lines = Lines(desc.text)
  print("test full panel lines\t" .. #lines)
  for i, line in ipairs(lines) do print("test full panel line " .. i .. "\t" .. line) end
  -- The world position is the one the button's transform reports.
  local p, at = Numbers(lines[2] or ""), close.transform.position
  local same = #p == 3 and math.abs(p[1] - at.x) < 1e-4 and math.abs(p[2] - at.y) < 1e-4 and
               math.abs(p[3] - at.z) < 1e-4
  print("test full panel world position\t" .. (same and "the button's" or "another"))
  local size = ClientFramework.Util.GetUICamera().orthographicSize
  print("test full panel camera size\t" .. (lines[5] == string.format("size[%g]", size) and "the UI camera's" or "another"))

  -- Renamed and moved by 10 and 20: the next frame reads both out.
  close.name = "Button_Moved"
  local rect = close:GetComponent("RectTransform")
  local mn, mx = rect.offsetMin, rect.offsetMax
  rect.offsetMin = Vector2.New(mn.x + 10, mn.y + 20)
  rect.offsetMax = Vector2.New(mx.x + 10, mx.y + 20)
  coroutine.step()
  local moved = Lines(desc.text)
  print("test full panel after a rename and a move\t" .. tostring(moved[1]) .. "\t" .. tostring(moved[3]) .. "\t" ..
        tostring(moved[4]))

  close:GetComponent("Button"):Press()
  coroutine.step(2)
  print("test full panel after its close button\t" .. (GameObject.Find(kName) and "open" or "closed"))
end)
