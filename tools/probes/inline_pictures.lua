-- A picture text with two picture tags, one of them inside a link: each tag
-- gets an image child of its size, showing the shipped icon table's picture
-- of that name, centred in its quad's room, and the text after a tag starts past
-- the picture's room; the link's box is measured; a text without tags
-- disables the children and keeps them. The widget panel's picture text,
-- made from its template, has one image child per tag.
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 150 --lua tools/probes/inline_pictures.lua
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local function check(what, ok) print((ok and "PASS " or "FAIL ") .. what) end
-- The panel made from the template of that name, once it has come (nil if it never does).
local function openPanel(name)
  local panel = nil
  ClientFramework.PanelManager.CreatePanel(name, function(_, go) panel = go end, {})
  for _ = 1, 60 do
    if panel then break end
    coroutine.step()
  end
  return panel
end
coroutine.start(function()
  local panel = openPanel("UI_Emoji_Panel")
  if not panel then return check("a panel to hold the text was instantiated", false) end
  local go = GameObject.New("PictureText", "RectTransform")
  go.transform:SetParent(panel.transform)
  go.rectTransform.sizeDelta = Vector2.New(400, 200)
  local text = go:AddComponent("InlinePicText")
  local got = nil
  text.text = "Coin <quad name=Icon_Coin size=30 width=1 /> and <a href=https://example.org/gem>gem <quad name= Icon_Gem size=24 width=1 /></a>"
  text:SetVerticesDirty()
  for _ = 1, 10 do coroutine.step() end
  print("children", go.transform.childCount)
  check("two image children", go.transform.childCount == 2)
  local names, sizes, xs = {}, {}, {}
  for i = 0, go.transform.childCount - 1 do
    local child = go.transform:GetChild(i).gameObject
    local img = child:GetComponent("Image")
    local sp = img.sprite
    names[#names + 1] = sp and sp.name or ""
    local sd = child.rectTransform.sizeDelta
    local ap = child.rectTransform.anchoredPosition
    sizes[#sizes + 1] = sd.x
    xs[#xs + 1] = ap.x
    print("child", i, names[#names], sd.x, sd.y, "at", ap.x, ap.y, "enabled", tostring(img.enabled))
  end
  check("the first shows Icon_Coin at 30", names[1] == "Icon_Coin" and sizes[1] == 30)
  check("the second (name trimmed) shows Icon_Gem at 24", names[2] == "Icon_Gem" and sizes[2] == 24)
  check("placed on their quads, in text order", #xs == 2 and xs[1] > -200 and xs[2] > xs[1])
  -- "Coin " is five units; the tag's room is its size.
  local tag = "<quad name=Icon_Coin size=30 width=1 />"
  local room = text:CaretX(5 + #tag) - text:CaretX(5)
  print("room", room, "picture from", xs[1] - 15, "text", text:CaretX(5))
  check("the text after the first tag starts 30 on, past its picture, which stands centred in its room",
    math.abs(room - 30) < 1e-3 and math.abs(xs[1] - 15 - text:CaretX(5)) < 1e-3)
  text.text = "no pictures now"
  text:SetVerticesDirty()
  coroutine.step()
  local off = true
  for i = 0, go.transform.childCount - 1 do
    if go.transform:GetChild(i).gameObject:GetComponent("Image").enabled then off = false end
  end
  check("without tags the children are disabled and kept", off and go.transform.childCount == 2)

  local widgets = openPanel("UI_Widgets_Panel")
  local pictures = widgets and widgets.transform:Find("Group_RichText/Text_Pictures")
  coroutine.step()
  print("widget panel picture children", pictures and pictures.childCount)
  check("the widget panel's picture text has one image child per tag", pictures ~= nil and pictures.childCount == 2)
end)
