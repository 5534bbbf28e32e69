-- Acceptance: a scenario's "NotifyLogin" with result_code 100 runs the login
-- completion once, with "id" and "token" from the scenario (the second login
-- callback finds no completion waiting).
--   client --offline --frames 300 --sdk-scenario tools/probes/sdk_login.json --lua tools/probes/sdk_login.lua
local runs = 0
SDKManager.Instance:Login(function()
  runs = runs + 1
  local info = SDKManager.loginSDKCBInfo
  print("[probe] login completion run " .. runs .. ": id=" .. string.match(info, '"id":"([^"]*)"') ..
        " token=" .. string.match(info, '"token":"([^"]*)"'))
end)
