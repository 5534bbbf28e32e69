-- Acceptance: the purchases kept from an earlier run (paid, their report not
-- landed) go on by themselves at the start and land; says how many are left.
--   client --offline --frames 2400 --persistent DIR --publisher URL --publisher-ca FILE --lua tools/probes/publisher_kept.lua
require("Demo/DemoTown")
coroutine.start(function()
  DemoTown.WaitForServer(function() return StorePayments.PendingOrders == 0 end, 30)
  print("[probe] kept purchases left: " .. StorePayments.PendingOrders)
  io.stdout:flush()
end)
