-- Acceptance: a scripted "NotifyPayResult" with 502 (cancelled) gives the pay
-- callback 2.
--   client --offline --frames 300 --sdk-scenario tools/probes/sdk_pay.json --lua tools/probes/sdk_pay.lua
ClientFramework.LuaHelper.PayItem('{"pay_type":"1","id":"gem60","item_local_id":"60","amount":"6","desc":"60 gems",' ..
                                  '"ratio":"10","type":"1","count":"60","name":"Gems","cp_order":"probe-order-1"}',
  function(code) print("[probe] pay callback received " .. tostring(code)) end)
