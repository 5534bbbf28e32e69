-- The layout readout panel's module: the panel's UI_TestFull_Panel
-- component writes where the close button sits into the description every
-- frame; a touch on that button closes the panel.

UI_TestFull_Panel = UI_TestFull_Panel or {}
local M = UI_TestFull_Panel

function M.Awake(go)
  M.gameObject = go
  local behaviour = go:GetComponent("LuaBehaviour")
  local close = go.transform:Find("Button_Close")
  if close then behaviour:AddClick(close.gameObject, M.OnCloseClick, M) end
end

function M.OnCloseClick(self)
  if not IsNull(self.gameObject) then ClientFramework.PanelManager.ClosePanelUI(self.gameObject) end
  self.gameObject = nil
end
