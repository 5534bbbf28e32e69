-- Acceptance: a 60 degree camera marked for adaptation on a 4:3 screen.
--   client --offline --data data --screen 2048x1536 --frames 2 --lua tools/probes/fov_adapter.lua
-- The camera module widens it to about 75.2 degrees; a second bind (the
-- camera becomes the main camera again, or another module binds it) leaves it.
local go = GameObject.New("ProbeCamera")
local cam = go:AddComponent("Camera")
go.tag = "MainCamera"
cam.fieldOfView = 60
go:AddComponent("AdjustCamFovCfg")
local function near(v) return math.abs(v - 75.2) < 0.05 end
local results = {}
local module = CameraModule.New()
module:GetCamera()
results[#results + 1] = cam.fieldOfView
-- Another camera takes the main camera's place, then the first comes back.
local other = GameObject.New("ProbeOtherCamera")
other:AddComponent("Camera")
go.tag = "Untagged"
other.tag = "MainCamera"
module:GetCamera()
other.tag = "Untagged"
go.tag = "MainCamera"
module:GetCamera()
results[#results + 1] = cam.fieldOfView
-- A second module (its own adapter) binds the same camera.
CameraModule.New():GetCamera()
results[#results + 1] = cam.fieldOfView
local ok = true
for i, v in ipairs(results) do
  print(string.format("[probe] field of view after bind %d: %.2f", i, v))
  ok = ok and near(v)
end
print(ok and "[probe] field-of-view adaptation: pass" or "[probe] field-of-view adaptation: FAIL")
