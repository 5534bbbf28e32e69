-- Rich texts and layout helpers under the UI root, as a player and a script
-- drive them: a press on the first character of "<a href=x></a>abc" reports
-- no link; in a 200-wide emoji text "[smile]y\ncd" draws c and d where a
-- plain text has them; two four-byte characters before an emoji keep it on
-- its bracket; the raycast blocker draws nothing and still takes presses; a
-- picture text's link tap calls every listener once, then the script
-- function with its arguments; a script's one-by-one display shows its
-- items; the alpha adapter's rewrite is there when the text setter returns;
-- a pointer trigger's event is read and replaced.
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 60 --lua tools/probes/rich_text_widgets.lua
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local function check(what, ok) print((ok and "PASS " or "FAIL ") .. what) end
local root = GameObject.Find("GUIRoot")
local function ui(name, w, h)
  local go = GameObject.New(name, "RectTransform")
  go.transform.position = root.transform.position
  go.transform:SetParent(root.transform)
  go.transform.localScale = Vector3.New(1, 1, 1)
  go.rectTransform.anchoredPosition = Vector2.New(0, 0)
  go.rectTransform.sizeDelta = Vector2.New(w, h)
  return go
end
local function steps(n) for _ = 1, n do coroutine.step() end end
local function tapLocal(text, x, y)
  local sx, sy = text:LocalToScreen(x, y)
  Input.InjectTap(sx, sy)
end
local function emoji(name, w, h, content, links)
  local go = ui(name, w, h)
  local t = go:AddComponent("EmojiText")
  t.fontSize = 20
  t.IsHandleHref = links
  t.text = content
  return t
end

coroutine.start(function()
  steps(1)
  -- The empty link at the start.
  local links = emoji("Probe_Links", 400, 100, "<a href=x></a>abc", true)
  local pressed = nil
  links.HrefClickAction = function(target) pressed = target end
  local x0, y0 = links:GetVertex(0)
  local x1 = links:GetVertex(1)
  local _, y3 = links:GetVertex(3)
  tapLocal(links, (x0 + x1) / 2, (y0 + y3) / 2)
  steps(2)
  print("empty link", links.displayText, pressed)
  check("a press on the first character of <a href=x></a>abc reports no link", pressed == nil)
  GameObject.Destroy(links.gameObject)

  -- The emoji's line shift against a plain text of the same lines.
  local t = emoji("Probe_Emoji", 200, 200, "[smile]y\ncd", false)
  local plain = ui("Probe_Plain", 200, 200):AddComponent("Text")
  plain.fontSize = 20
  plain.text = "[smile]y\ncd"
  steps(1)
  -- Quads: the emoji, y, the line break, c, d.
  local cx = t:GetVertex(3 * 4)
  local dx = t:GetVertex(4 * 4)
  print("line after an emoji", cx, dx, plain:CaretX(9), plain:CaretX(10))
  check("the line after an emoji starts where plain text's does (c and d)",
    math.abs(cx - plain:CaretX(9)) < 1e-3 and math.abs(dx - plain:CaretX(10)) < 1e-3)
  GameObject.Destroy(t.gameObject)
  GameObject.Destroy(plain.gameObject)

  -- Two four-byte characters before an emoji.
  local faces = emoji("Probe_Faces", 400, 100, "\240\159\152\128\240\159\152\128[k]cd", false)
  steps(1)
  print("faces", faces:GetQuadCount(), faces:IsEmojiQuad(4))
  check("two four-byte characters before an emoji: the emoji is quad 4 of 7",
    faces:GetQuadCount() == 7 and faces:IsEmojiQuad(4))
  GameObject.Destroy(faces.gameObject)

  -- The raycast blocker over a trigger.
  local behindGo = ui("Probe_Behind", 200, 200)
  behindGo:AddComponent("Image")
  local behind, blocker = 0, 0
  behindGo:AddComponent("PointerTrigger").OnClick:AddListener(function() behind = behind + 1 end)
  local blockGo = ui("Probe_Block", 200, 200)
  blockGo:AddComponent("NoDrawBlock")
  blockGo:AddComponent("PointerTrigger").OnClick:AddListener(function() blocker = blocker + 1 end)
  steps(1)
  local at = Input.ScreenPointOf(blockGo)
  Input.InjectTap(at[1], at[2])
  steps(2)
  print("blocker", blocker, behind)
  check("a press on the raycast blocker hits it and not what lies behind", blocker == 1 and behind == 0)
  GameObject.Destroy(blockGo)
  GameObject.Destroy(behindGo)

  -- The picture text's link tap.
  local noticeGo = ui("Probe_Notice", 400, 200)
  local notice = noticeGo:AddComponent("InlinePicText")  -- at the text's default size, 14
  notice.text = "go <a href=shop>here</a>!"
  local calls = {}
  notice.onHrefClick:AddListener(function(name) table.insert(calls, "first " .. name) end)
  notice.onHrefClick:AddListener(function(name) table.insert(calls, "second " .. name) end)
  local args = nil
  notice.luaFunction = function(name, hit, world, centre)
    table.insert(calls, "script " .. name)
    args = {hit.x, hit.y, world.z, centre.x, centre.y}
  end
  steps(1)
  -- The link's text is the fourth to seventh units: press the middle of "here".
  local probeText = emoji("Probe_Measure", 400, 200, "go here!", false)
  probeText.fontSize = 14
  steps(1)
  local hx0 = probeText:GetVertex(3 * 4)
  local hx1 = probeText:GetVertex(6 * 4 + 1)
  local _, hy0 = probeText:GetVertex(3 * 4)
  local _, hy1 = probeText:GetVertex(3 * 4 + 3)
  local sx, sy = probeText:LocalToScreen((hx0 + hx1) / 2, (hy0 + hy1) / 2)
  GameObject.Destroy(probeText.gameObject)
  Input.InjectTap(sx, sy)
  steps(2)
  local seen = table.concat(calls, ",")
  print("picture text", seen, args and table.concat(args, " ") or "no arguments")
  check("one tap calls every listener once, then the script function", seen == "first shop,second shop,script shop")
  check("the script function gets the hit rectangle's centre, the world point and the text's centre",
    args ~= nil and math.abs(args[1] - (hx0 + hx1) / 2) < 1 and math.abs(args[4]) < 1e-3 and math.abs(args[5]) < 1e-3)
  GameObject.Destroy(noticeGo)

  -- A one-by-one display made by a script.
  local item = ui("Probe_Item", 20, 20)
  item:SetActive(false)
  local displayGo = ui("Probe_Display", 100, 100)
  local display = displayGo:AddComponent("UIDisplayOneByOne")
  display.Prefab = item
  local shownItem = nil
  display.OnShowItem = function(go) shownItem = go end
  display:ShowOne()
  print("one by one", shownItem, displayGo.transform.childCount)
  check("a one-by-one display made by a script shows its item", shownItem ~= nil and displayGo.transform.childCount == 2)

  -- The alpha adapter's rewrite, read back at once.
  local labelGo = ui("Probe_Alpha", 100, 30)
  local label = labelGo:AddComponent("Text")
  label:SetColor(1, 1, 1, 0.5)
  labelGo:AddComponent("TextAlphaAdapter")
  steps(2)
  label.text = "<color=#00ff00>go</color>"
  print("alpha", label.text)
  check("the rewritten tags are there when the setter returns", label.text == "<color=#00ff007f>go</color>")

  -- A pointer trigger's event, read and replaced.
  local triggerGo = ui("Probe_Trigger", 100, 100)
  triggerGo:AddComponent("Image")
  local trigger = triggerGo:AddComponent("PointerTrigger")
  local hits = ""
  trigger.OnClick:AddListener(function() hits = hits .. "a" end)
  local replacement = SharedUIEvent.New()
  replacement:AddListener(function() hits = hits .. "b" end)
  steps(1)
  local tp = Input.ScreenPointOf(triggerGo)
  Input.InjectTap(tp[1], tp[2]); steps(2)
  trigger.OnClick = replacement
  Input.InjectTap(tp[1], tp[2]); steps(2)
  trigger.OnClick = nil
  Input.InjectTap(tp[1], tp[2]); steps(2)
  print("trigger", hits)
  check("PointerTrigger.OnClick is read, replaced and cleared by a script", hits == "ab" and trigger.OnClick == nil)
end)
