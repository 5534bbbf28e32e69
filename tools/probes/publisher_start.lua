-- Acceptance: the publisher SDK starts in the same run although the
-- publisher refused the first TLS handshake of its /init.
--   publisher --quiet --refuse-handshakes 1 &   (its first lines name the port and the certificate)
--   client --offline --frames 1800 --dt 0.016666668 --publisher https://127.0.0.1:PORT \
--          --publisher-ca CERT --lua tools/probes/publisher_start.lua
coroutine.start(function()
  local waited = 0
  while not QNSDKConector.sdkInitSuccess and waited < 25 do
    coroutine.wait(0.1)
    waited = waited + 0.1
  end
  print(QNSDKConector.sdkInitSuccess and "[probe] the publisher SDK started: pass"
                                     or "[probe] the publisher SDK started: FAIL")
end)
