-- Acceptance: the push token appears nowhere in the log (the scripts still
-- receive it). Run with 2>&1 and grep the whole output for the token.
--   client --offline --frames 300 --sdk-scenario tools/probes/sdk_push.json --lua tools/probes/sdk_push.lua
MessagePush = MessagePush or {}
function MessagePush:RequestSubmitTokenAndPhone(token, n)
  print("[probe] the scripts got a token of " .. #token .. " characters")
end
ClientFramework.LuaHelper.GetPushManager():ShowNotifyDelay(1, 3600, 8, 22, "Stamina", "Your stamina is full")
