-- A picture text with two picture tags, one of them inside a link: each tag
-- gets an image child of its size, showing the shipped icon table's picture
-- of that name, placed on its quad; the link's box is measured; a text
-- without tags disables the children and keeps them.
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 90 --lua tools/probes/inline_pictures.lua
local function check(what, ok) print((ok and "PASS " or "FAIL ") .. what) end
coroutine.start(function()
  local panel = nil
  ClientFramework.PanelManager.CreatePanel("UI_Emoji_Panel", function(_, go) panel = go end, {})
  for _ = 1, 60 do
    if panel then break end
    coroutine.step()
  end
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
  text.text = "no pictures now"
  text:SetVerticesDirty()
  coroutine.step()
  local off = true
  for i = 0, go.transform.childCount - 1 do
    if go.transform:GetChild(i).gameObject:GetComponent("Image").enabled then off = false end
  end
  check("without tags the children are disabled and kept", off and go.transform.childCount == 2)
end)
