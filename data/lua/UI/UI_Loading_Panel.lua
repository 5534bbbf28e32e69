-- The loading panel of a scene switch. The panel manager names the panel
-- object "UI_Loading_Panel"; its view calls Update every frame and Close
-- when the panel goes, its LuaBehaviour Awake and OnDestroy.

UI_Loading_Panel = UI_Loading_Panel or {}
local M = UI_Loading_Panel

function M.Awake(go)
  M.gameObject = go
  M.slider = go.transform:Find("Slider_Progress").gameObject:GetComponent("Slider")
  M.shownTenth = -1
  Debug.Log("[UI_Loading_Panel] Awake")
end

-- The bar follows the scheduler's progress; the log notes each tenth reached.
function M.Update()
  local progress = ClientFramework.SceneSchedulerNative.GetLoadProgress()
  if M.slider and not IsNull(M.slider) then M.slider.value = progress end
  local tenth = math.floor(progress * 10)
  if tenth ~= M.shownTenth then
    M.shownTenth = tenth
    Debug.Log(string.format("[UI_Loading_Panel] progress %.2f", progress))
  end
end

function M.Close()
  Debug.Log("[UI_Loading_Panel] Close")
end

function M.OnDestroy()
  M.gameObject = nil
  M.slider = nil
end
