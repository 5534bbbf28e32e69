-- Acceptance: two reads of SDKManager.Instance create one object named
-- "sdk_receiver" (renaming the first leaves no second one behind).
--   client --offline --frames 5 --lua tools/probes/sdk_receiver.lua
local a = SDKManager.Instance
local first = GameObject.Find("sdk_receiver")
first.name = "sdk_receiver_first"
local b = SDKManager.Instance
print("[probe] same manager: " .. tostring(a == b) ..
      "; a second sdk_receiver: " .. tostring(GameObject.Find("sdk_receiver") ~= nil) ..
      "; the first survives: " .. tostring(GameObject.Find("sdk_receiver_first") ~= nil))
first.name = "sdk_receiver"
