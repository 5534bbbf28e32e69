-- The chat field: "ab[01]" with the caret at the end, one Backspace leaves
-- "ab" with the caret at 2; Delete with no selection deletes forward.
local go = GameObject.New("ProbeField", "RectTransform")
local shown = GameObject.New("ProbeFieldText", "RectTransform")
shown.transform:SetParent(go.transform)
local field = go:AddComponent("ReInputField")
field.textComponent = shown:AddComponent("Text")
field.text = "ab[01]"
field:ActivateInputField()
field.caretPosition = 6
Input.InjectKeyEvent(Input.KeyCode.Backspace)
coroutine.start(function()
  coroutine.step()
  print("backspace", field.text, field.caretPosition)
  field.text = "abcd"
  field.caretPosition = 1
  Input.InjectKeyEvent(Input.KeyCode.Delete)
  coroutine.step()
  print("delete", field.text, field.caretPosition)
end)
