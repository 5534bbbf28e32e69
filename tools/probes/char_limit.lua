-- The character limit of 3 on "ab😀" keeps "ab" (never half a pair).
local go = GameObject.New("ProbeLimit", "RectTransform")
local field = go:AddComponent("InputField")
local limit = go:AddComponent("UICharLimit")
limit.CharLimit = 3
limit:OnEnable()
field:ActivateInputField()
field.text = "ab😀"
field:DeactivateInputField()
print("limited", field.text)
