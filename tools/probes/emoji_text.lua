-- An emoji text "ab[k]cd" followed by a link: [k] (in the shipped table at
-- x 0.25, y 0.75, size 0.25) is one square quad whose uv1 is that cell; a
-- press inside the link's own box reports the link.
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 60 --lua tools/probes/emoji_text.lua
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local function check(what, ok) print((ok and "PASS " or "FAIL ") .. what) end
coroutine.start(function()
  local panel = nil
  ClientFramework.PanelManager.CreatePanel("UI_Emoji_Panel", function(_, go) panel = go end, {})
  for _ = 1, 60 do
    if panel then break end
    coroutine.step()
  end
  if not panel then return check("the emoji panel was instantiated", false) end
  coroutine.step()
  local text = panel.transform:Find("Text_Chat").gameObject:GetComponent("EmojiText")
  local emoji = {}
  for q = 0, text:GetQuadCount() - 1 do
    if text:IsEmojiQuad(q) then table.insert(emoji, q) end
  end
  print("quads", text:GetQuadCount(), "emoji quads", #emoji)
  check("one emoji quad", #emoji == 1)
  if #emoji == 1 then
    local q = emoji[1]
    local xs, ys, us, vs = {}, {}, {}, {}
    for i = 0, 3 do
      local x, y, u, v = text:GetVertex(q * 4 + i)
      xs[#xs + 1], ys[#ys + 1], us[#us + 1], vs[#vs + 1] = x, y, u, v
    end
    local w = math.max(unpack(xs)) - math.min(unpack(xs))
    local h = math.max(unpack(ys)) - math.min(unpack(ys))
    print("emoji quad", w, h, "uv1", math.min(unpack(us)), math.min(unpack(vs)), math.max(unpack(us)), math.max(unpack(vs)))
    check("the emoji quad is square", math.abs(w - h) < 1e-3 and w > 0)
    local inset = 0.25 / 64
    check("its uv1 is the table's cell (inset by a sixty-fourth)",
      math.abs(math.min(unpack(us)) - (0.25 + inset)) < 1e-4 and math.abs(math.max(unpack(us)) - (0.5 - inset)) < 1e-4 and
      math.abs(math.min(unpack(vs)) - (0.75 + inset)) < 1e-4 and math.abs(math.max(unpack(vs)) - (1.0 - inset)) < 1e-4)
    -- The link's box lies right of the emoji and of "cd".
    local box = text:GetLinkBoxes(0)
    print("link box", unpack(box))
    check("the link's box starts after the emoji", #box == 4 and box[1] >= math.max(unpack(xs)))
    local got = nil
    text.HrefClickAction = function(target) got = target end
    local sx, sy = text:LocalToScreen(box[1] + box[3] / 2, box[2] + box[4] / 2)
    local e = PointerEventData.New()
    e.position = Vector2.New(sx, sy)
    text:OnPointerClick(e)
    print("pressed", got)
    check("a press in the link's box reports the link", got == "https://example.org/news")
    -- The emoji's own place is not the link.
    got = nil
    sx, sy = text:LocalToScreen((math.min(unpack(xs)) + math.max(unpack(xs))) / 2, (math.min(unpack(ys)) + math.max(unpack(ys))) / 2)
    e.position = Vector2.New(sx, sy)
    text:OnPointerClick(e)
    check("a press on the emoji reports nothing", got == nil)
  end
end)
