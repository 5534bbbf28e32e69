-- The hint panel's module: a line of text and a button that closes the
-- panel. UICtrlManager.ShowHint opens it; the panel manager names the panel
-- object "UI_Hint_Panel", so its LuaBehaviour calls UI_Hint_Panel.Awake.

UI_Hint_Panel = UI_Hint_Panel or {}
local M = UI_Hint_Panel

-- The caption of the button ("知道了").
M.kOkTextId = 1024

function M.Awake(go)
  M.opening = false
  M.gameObject = go
  local button = go.transform:Find("Button_Ok").gameObject
  local caption = LanguageService.Instance:GetFromFile(TextType.INTERFACE, M.kOkTextId)
  button.transform:Find("Label").gameObject:GetComponent("Text").text = caption or "OK"
  go:GetComponent("LuaBehaviour"):AddClick(button, M.OnOkClick, M)
  M.Show()
end

function M.Show()
  M.gameObject.transform:Find("Text_Content").gameObject:GetComponent("Text").text = M.text or ""
end

function M.OnOkClick(self)
  local go = self.gameObject
  self.gameObject = nil
  if go and not IsNull(go) then ClientFramework.PanelManager.ClosePanelUI(go) end
end

function M.OnDestroy()
  M.gameObject = nil
end
