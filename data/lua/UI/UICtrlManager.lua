-- The UI helpers the client calls by name: hints that the client's screens
-- ask the scripts to show.

UICtrlManager = UICtrlManager or {}
local M = UICtrlManager

-- The login screen's notice button when no login notice was loaded.
M.kNoLoginNoticeText = "暂无公告"

function M.ShowNoLoginNoticeHint()
  M.ShowHint(M.kNoLoginNoticeText)
end

-- Shows the text on the hint panel, opening the panel when it is not up;
-- its button closes it.
function M.ShowHint(text)
  Debug.Log("[UICtrlManager] hint: " .. text)
  UI_Hint_Panel.text = text
  if UI_Hint_Panel.gameObject then
    UI_Hint_Panel.Show()
    return
  end
  if UI_Hint_Panel.opening then return end
  UI_Hint_Panel.opening = true
  ClientFramework.PanelManager.CreatePanel("UI_Hint_Panel", function() UI_Hint_Panel.opening = false end, {})
end
