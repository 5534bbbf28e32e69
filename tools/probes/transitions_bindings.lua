-- The masked switch, the screen adapter and the scrollbar tween as scripts
-- reach them in the running client.
local host = GameObject.New("ProbeMaskHost")
local sw = host:AddComponent("UI_MaskScreenSwitch_Update")
local calls = 0
sw:TryPlay(function() calls = calls + 1 end)
sw:MakeTextureTransparent()
print(string.format("mask: Step %.2f, texture %dx%d", sw.Step, sw.m_tex.width, sw.m_tex.height))

local root = GameObject.New("ProbeAdaptRoot", "RectTransform")
root:AddComponent("Canvas")
root:AddComponent("CanvasScaler")
local icon = GameObject.New("ProbeIcon", "RectTransform")
icon.transform:SetParent(root.transform)
local tip = GameObject.New("ProbeTip", "RectTransform")
tip.transform:SetParent(root.transform)
local adapter = tip:AddComponent("UIScreenAdapter")
adapter:AdaptScreen(icon)
local ok, err = pcall(function() adapter:AdaptScreen(nil) end)
print("adapter: placed; nil target raises " .. tostring(not ok))

local bar = GameObject.New("ProbeBar"):AddComponent("Scrollbar")
local t = UiTweenScrollbar.Begin(bar, 0.5, 2.25, 0, 0)
print(string.format("scrollbar: size %.2f, value %.2f", bar.size, t.value))

coroutine.start(function()
  coroutine.step(2)
  print(string.format("mask: callback runs %d", calls))
end)
