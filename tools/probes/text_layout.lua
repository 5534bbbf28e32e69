-- Layout on the real font, checked from outside:
--  * 40 Chinese characters in a box 10 characters wide: 4 lines of 10; at a
--    box of 9.5 characters the lines hold 9; a Latin sentence without hyphens
--    breaks only at spaces.
--  * best fit wraps before it shrinks;
--  * no line starts with closing punctuation nor ends with opening, and a
--    colour span and an emoji code are never split.
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local function label(name, width, height)
  local go = GameObject.New(name, "RectTransform")
  local rt = go:GetComponent("RectTransform")
  rt.sizeDelta = Vector2.New(width, height)
  local t = go:AddComponent("Text")
  t.fontSize = 20
  return t, rt
end

-- UTF-16 units of each line, as Lua strings cut from the text's characters.
local function chars(s)
  local out = {}
  for ch in s:gmatch("[%z\1-\127\194-\244][\128-\191]*") do out[#out + 1] = ch end
  return out
end
local function units(ch) return #ch == 4 and 2 or 1 end
local function lines(t)
  local cs, out, at, idx, li = chars(t.text), {}, 0, 1, 1
  local cur = {}
  for _, ch in ipairs(cs) do
    local nextStart = t:LineStart(li)
    if nextStart >= 0 and at >= nextStart then
      out[#out + 1] = table.concat(cur); cur = {}; li = li + 1
    end
    cur[#cur + 1] = ch
    at = at + units(ch)
  end
  out[#out + 1] = table.concat(cur)
  return out
end
local function lens(ls)
  local n = {}
  for i, l in ipairs(ls) do n[i] = #chars(l) end
  return table.concat(n, ",")
end

local han = string.rep("汉", 40)
local one = label("ProbeOne", 1000, 100)
one.text = "汉"
local w = one.preferredWidth

local t10 = label("ProbeTen", 10 * w, 1000)
t10.text = han
print("box10", t10.lineCount, lens(lines(t10)))
local t95 = label("ProbeNineHalf", 9.5 * w, 1000)
t95.text = han
print("box9.5", t95.lineCount, lens(lines(t95)))

local latin = "The quick brown fox jumps over the lazy dog and keeps running far away"
local tl = label("ProbeLatin", 12 * w, 1000)
tl.text = latin
local ok = true
for i = 1, tl.lineCount - 1 do
  local s = tl:LineStart(i)
  if latin:sub(s, s) ~= " " then ok = false end
end
print("latin", ok and "breaks at spaces" or "BROKEN INSIDE A WORD", tl.lineCount > 1 and "wrapped" or "one line")

-- Best fit: a text that shows on two lines at the maximum size keeps it.
local fitText = string.rep("汉", 16)
local two = label("ProbeTwoLines", 1000, 1000)
two.fontSize = 40
two.text = "汉\n汉"
local bf = label("ProbeBestFit", 10 * w * 40 / 20, two.preferredHeight * 1.25)
bf.resizeTextForBestFit = true
bf.resizeTextMinSize = 10
bf.resizeTextMaxSize = 40
bf.text = fitText
print("bestfit", bf.fontSizeUsedForBestFit, bf.lineCount)

-- Punctuation, tags and codes over every width from 3 to 20 characters.
local mixed = "公告：今日维护，请勿登录《冒险》（活动）。玩家<color=#ff0000>红色的字</color>获得[01]奖励，" ..
              "Latin words here。再来一次《书名》（注释）结束。"
local bad = 0
for k = 3, 20 do
  local tm = label("ProbeMixed" .. k, k * w + 0.5, 4000)
  tm.text = mixed
  for i, l in ipairs(lines(tm)) do
    local first = chars(l)[1]
    local cs = chars(l)
    local last = cs[#cs]
    if i > 1 and (first == "，" or first == "。" or first == "》" or first == "）") then bad = bad + 1 end
    if i < tm.lineCount and (last == "《" or last == "（") then bad = bad + 1 end
    if l:find("<[^>]*$") or l:find("^[^<]*>") then bad = bad + 1 end
    if l:find("%[%d*$") or l:find("^%d*%]") then bad = bad + 1 end
  end
end
print("punctuation", bad == 0 and "no bad line ends" or ("bad line ends: " .. bad))
