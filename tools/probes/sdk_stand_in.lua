-- Acceptance: no script of the client reaches the native side's stand-in:
-- there is no SDKStandIn class, no script posts a native callback, and the
-- store plug-in's outcomes cannot be scripted.
--   client --offline --frames 5 --lua tools/probes/sdk_stand_in.lua
local found = {}
if rawget(_G, "SDKStandIn") ~= nil then found[#found + 1] = "SDKStandIn" end
if StorePayments and StorePayments.LoadStandInScript ~= nil then found[#found + 1] = "StorePayments.LoadStandInScript" end
for _, name in ipairs({"PostInitResult", "PostLoginSuccess", "PostLogout", "PostSwitchAccount", "Calls"}) do
  if SDKManager[name] ~= nil then found[#found + 1] = "SDKManager." .. name end
end
print(#found == 0 and "[probe] no stand-in: pass" or ("[probe] no stand-in: FAIL (" .. table.concat(found, ", ") .. ")"))
