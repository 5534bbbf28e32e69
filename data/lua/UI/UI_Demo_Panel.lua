-- The demo panel's module: the panel manager names the panel object
-- "UI_Demo_Panel", so its LuaBehaviour calls UI_Demo_Panel.Awake with it.

UI_Demo_Panel = UI_Demo_Panel or {}
local M = UI_Demo_Panel

function M.Awake(go)
  M.gameObject = go
  M.clicks = 0
  local behaviour = go:GetComponent("LuaBehaviour")
  local button = go.transform:Find("Btn_Start").gameObject
  behaviour:AddClick(button, M.OnStartClick, M)
  Debug.Log("[UI_Demo_Panel] Awake: bound " .. button.name)
  -- Headless run: press the button once the panel has been up a moment.
  coroutine.start(function()
    coroutine.wait(0.5)
    if not IsNull(button) then button:GetComponent("Button"):Press() end
  end)
end

function M.Start()
  Debug.Log("[UI_Demo_Panel] Start")
end

function M.OnStartClick(self, button)
  self.clicks = self.clicks + 1
  Debug.Log("[UI_Demo_Panel] " .. button.name .. " clicked (" .. self.clicks .. ")")
  EventManager.Dispatch("DemoStart", self.clicks)
  M.ShowUiServices()
end

-- The UI services a screen leans on: a picture by table kind and id, the
-- waiting overlay around a wait, and a fade to black and back.
function M.ShowUiServices()
  -- The script bridge's own tests run these scripts without the UI layer.
  if not UITools then return end
  local icon = M.gameObject.transform:Find("Icon").gameObject:GetComponent("Image")
  UITools.SetImageSpriteWithCallback(icon, 1, 2, function()
    Debug.Log("[UI_Demo_Panel] icon set: " .. icon.sprite.name)
  end)
  local waiting = ClientFramework.LuaHelper.GetNetConnectingControl()
  waiting:ShowUI(FloatType.NORMALWAITTING)
  coroutine.start(function()
    coroutine.wait(1.0)
    waiting:HideUI(FloatType.NORMALWAITTING)
    local fade = ClientFramework.LuaHelper.GetFadeInOutControl()
    fade:FadeIn(0.25, function()
      Debug.Log("[UI_Demo_Panel] faded to black")
      fade:FadeOut(0.25, function() Debug.Log("[UI_Demo_Panel] faded back") end)
    end)
  end)
end

function M.OnDestroy()
  Debug.Log("[UI_Demo_Panel] OnDestroy")
  M.gameObject = nil
end
