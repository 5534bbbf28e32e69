-- Acceptance: with requests A then B open, A's "paying" (503) and then A's
-- success (100) reach A's callback, and B's never hears a thing.
--   client --offline --frames 300 --sdk-scenario tools/probes/sdk_pay_bills.json --lua tools/probes/sdk_pay_bills.lua
local function Request(bill)
  return '{"pay_type":"1","id":"gem60","item_local_id":"60","amount":"6","desc":"60 gems",' ..
         '"ratio":"10","type":"1","count":"60","name":"Gems","cp_order":"' .. bill .. '"}'
end
local heard = {}
for _, tag in ipairs({"A", "B"}) do
  ClientFramework.LuaHelper.PayItem(Request("probe-bill-" .. tag), function(code)
    heard[#heard + 1] = tag .. "=" .. tostring(code)
    print("[probe] pay callback " .. tag .. " received " .. tostring(code))
  end)
end
coroutine.start(function()
  coroutine.wait(3)
  local text = table.concat(heard, ",")
  print((text == "A=1,A=0" and "[probe] pay results by bill: pass" or "[probe] pay results by bill: FAIL") ..
        " (" .. text .. ")")
end)
