-- A whole platform SDK session, headless: run it as a probe beside its
-- scenario of native callbacks,
--   client --offline --data data --frames 400 --dt 0.016666668 \
--     --sdk-scenario data/Demo/sdk_session.json --lua data/Demo/sdk_session.lua
-- The SDK initialises and signs in (the scenario answers), the game logs in
-- with the SDK's account, a payment is made and its result comes back, the
-- screen is shared, a notification is scheduled and the device token goes to
-- the scripts, and the SDK signs the player out while in the game.
local sdk = SDKManager.Instance
local LuaHelper = ClientFramework.LuaHelper
local function say(text) print("[SdkDemo] " .. text) end

MessagePush = MessagePush or {}
function MessagePush:RequestSubmitTokenAndPhone(token, n)
  say("the push token reached the scripts (" .. #token .. " characters)")
end

local function Share()
  LuaHelper.GetVaskShareManager():OpenSomeChange({}, "Come and play",
    function() say("capturing the screen") end,
    function() say("ScreenShot.png is written") end)
  LuaHelper.GetPushManager():ShowNotifyDelay(1, 3600, 8, 22, "Stamina", "Your stamina is full")
  say("a notification is scheduled")
end

local function Pay()
  LuaHelper.PayItem('{"pay_type":"1","id":"gem60","item_local_id":"60","amount":"6","desc":"60 gems",' ..
                    '"ratio":"10","type":"1","count":"60","name":"Gems","cp_order":"demo-order-1"}',
    function(code)
      say("the payment ended with " .. code)
      Share()
    end)
end

sdk:SetLoginFailedListener(function() say("the sign-in failed") end)
sdk:Login(function()
  local info = SDKManager.loginSDKCBInfo
  local id = string.match(info, '"id":"([^"]*)"')
  say("signed in on the SDK as " .. id)
  -- The game's login reply hands the SDK's account back to the manager.
  sdk:OnSDKLoginGame(id, "Demo", "game-token")
  Pay()
end)
