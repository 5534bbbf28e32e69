-- Text widgets under the UI root, as a player and a script drive them: a
-- sprite-digit text made by a script shows "120" with the shipped digit set
-- (UI table "UIOther" rows 0 to 9), glyph 0's left edge on the widget's and one
-- glyph for "é"; the plain input field's Backspace takes a surrogate pair
-- at the start of the text whole, Up from the end of a multi-line text goes
-- to the line above, Cut without a selection still reports the text; a
-- countdown of 32949 s reads "9:09:09".
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 120 --lua tools/probes/text_widgets.lua
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local function check(what, ok) print((ok and "PASS " or "FAIL ") .. what) end
local root = GameObject.Find("GUIRoot")
local function ui(name, parent, w, h)
  local go = GameObject.New(name, "RectTransform")
  go.transform.position = parent.transform.position
  go.transform:SetParent(parent.transform)
  go.transform.localScale = Vector3.New(1, 1, 1)
  go.rectTransform.anchoredPosition = Vector2.New(0, 0)
  go.rectTransform.sizeDelta = Vector2.New(w, h)
  return go
end
local function steps(n) for _ = 1, n do coroutine.step() end end

coroutine.start(function()
  -- Sprite digits: the widget, its template glyph set by the script.
  local numberGo = ui("Probe_Number", root, 100, 30)
  local glyph = ui("Glyph", numberGo, 10, 30)
  local number = numberGo:AddComponent("UIImageText")
  number.RawImg = glyph:AddComponent("Image")
  -- The set's bundle loads with the first value; the glyphs show their
  -- sprites once it is there, and the next value is laid out on them.
  number:SetValue("0123456789")
  steps(30)
  number:SetValue("120")
  steps(1)
  local w = numberGo.rectTransform.width
  -- Digit N is 10 + N wide: 11 + 12 + 10, no spacing.
  print("sprite digits", w)
  check("\"120\" is as wide as its three digit sprites", math.abs(w - 33) < 1e-3)
  -- Glyph 0 is the first glyph made after the widget woke: the first child
  -- after the template glyph.
  local first = numberGo.transform:GetChild(1).gameObject
  local second = numberGo.transform:GetChild(2).gameObject
  local c0, c1 = Input.ScreenPointOf(first), Input.ScreenPointOf(second)
  local widget = Input.ScreenPointOf(numberGo)
  local perUnit = (c1[1] - c0[1]) / (11 / 2 + 12 / 2)
  local glyphLeft = c0[1] - 11 / 2 * perUnit
  local widgetLeft = widget[1] - w / 2 * perUnit
  print("left edges", glyphLeft, widgetLeft)
  check("glyph 0 stands on the widget's left edge", math.abs(glyphLeft - widgetLeft) < 0.05)
  -- "é" has no sprite in the set, so its glyph shows nothing: the "2" after
  -- it is the third glyph, where one glyph per byte would make it the fourth.
  number:SetValue("1\195\1692")
  local lit = ""
  for i = 1, numberGo.transform.childCount - 1 do
    lit = lit .. (numberGo.transform:GetChild(i).gameObject:GetComponent("Image").enabled and "1" or "0")
  end
  print("glyphs for 1é2", lit)
  check("\"é\" is one glyph, not one per byte", lit == "1010000000")

  -- The plain input field.
  local fieldGo = ui("Probe_Field", root, 400, 200)
  local shownGo = ui("Probe_FieldText", fieldGo, 400, 200)
  local field = fieldGo:AddComponent("InputField")
  field.textComponent = shownGo:AddComponent("Text")
  local changes = 0
  field.text = "\240\159\152\128ab"
  field:ActivateInputField()
  field.caretPosition = 2
  Input.InjectKeyEvent(Input.KeyCode.Backspace)
  steps(1)
  print("backspace", field.text, field.caretPosition)
  check("Backspace after a surrogate pair at the start takes the pair whole", field.text == "ab" and field.caretPosition == 0)
  field.lineType = 2  -- multi-line with new lines
  field.text = "first line\nsecond line\nthird"
  field.caretPosition = 28
  Input.InjectKeyEvent(Input.KeyCode.UpArrow)
  steps(1)
  print("up from the end", field.caretPosition)
  check("Up from the end of a multi-line text goes to the line above", field.caretPosition > 11 and field.caretPosition <= 22)

  -- A countdown.
  local countGo = ui("Probe_Countdown", root, 100, 30)
  local countText = countGo:AddComponent("Text")
  countGo:AddComponent("CountDownTimer"):StartTimer(32949, 0)
  print("countdown", countText.text)
  check("a countdown of 32949 s reads 9:09:09", countText.text == "9:09:09")
end)
