-- Acceptance (run with --screen 1920x1080 --frames 200): the capture's size
-- and the completion's frame with the shipped 1.2 s clip.
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local sw = UI_SwitchScreen_Update.Instance
coroutine.start(function()
  coroutine.step(10)  -- the host's first frame loads the templates
  sw:SetSwitchScreenParam(24, 320)
  -- As the adventure mode lists them: the UI camera first, the scene's after.
  local ui = GameObject.Find("UICamera")
  if ui then sw:AddCamera(ui:GetComponent("Camera")) end
  if Camera.main then sw:AddCamera(Camera.main) end
  local t0, f0 = Time.time, Time.frameCount
  local runs, at, frames = 0, nil, nil
  sw:DoCaptureAndPlay(0.5, 0.3, false, function()
    runs = runs + 1
    at, frames = Time.time - t0, Time.frameCount - f0
  end)
  local rt = UI_SwitchScreen_Update.m_rt
  print(string.format("capture %dx%d depth %d", rt.width, rt.height, rt.depth))
  coroutine.wait(2.5)
  print(string.format("fn runs %d at %.4f s (%d frames of %.6f s)", runs, at or -1, frames or -1, Time.deltaTime))
  UI_SwitchScreen_Update.SaveCapture("switch_capture.png")
end)
