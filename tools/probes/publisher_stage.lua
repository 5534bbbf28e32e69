-- Acceptance: the demo's publisher stage (guest sign-in, e-mail binding, one
-- store purchase) against the publisher server named on the command line,
-- and how many purchases are kept at its end (publisher_kept.lua, run after
-- it on the same persistent folder, sees them land).
--   client --offline --frames 4800 --persistent DIR --publisher URL --publisher-ca FILE --lua tools/probes/publisher_stage.lua
require("Demo/DemoPublisher")
DemoPublisher.Run(function(ok)
  print("[probe] the publisher stage ended: " .. tostring(ok) .. ", kept purchases: " .. StorePayments.PendingOrders)
  io.stdout:flush()
end)
