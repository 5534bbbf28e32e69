-- The bundle module's scene object: found by name once the client has
-- started, and still the same object after a scene load, which the module
-- itself carried out (the town's scene bundle).
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 600 --lua tools/probes/bundle_module_object.lua
require("Base/SceneFlow")
local first = GameObject.Find("AssetBundleModule")
print("bundle module object at start\t" .. (first and first.name or "none"))
if not first then return end
local id = first:GetInstanceID()
SceneFlow.Goto(SceneFlow.TOWN, function()
  local after = GameObject.Find("AssetBundleModule")
  local same = after ~= nil and after:GetInstanceID() == id
  print("bundle module object after the town loaded\t" .. (after and (same and "the same" or "another") or "none") ..
        "\ttown " .. tostring(GameObject.Find("TownScene") ~= nil))
end)
