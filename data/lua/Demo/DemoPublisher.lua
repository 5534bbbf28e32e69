-- The demo's stage on the publisher's account and store (with a publisher
-- server named on the command line): the player signs in as a guest on the
-- publisher's sign-in screen (or, on a persistent folder that remembers an
-- account, with that account when the server still knows it), binds an
-- e-mail address with the code the server mails (read from its development
-- mailbox) unless the account has one, enters the game and buys one item
-- through the app store path. Without a publisher server the stage is
-- passed over.
require("Demo/DemoTown")

DemoPublisher = DemoPublisher or {}
local M = DemoPublisher
-- Every wait of the stage is on the publisher server, in real time.
local WaitFor = DemoTown.WaitForServer
local kEmail = "demo.player+1@mail.test"

local function At(root, path)
  if IsNull(root) then return nil end
  local t = root.transform:Find(path)
  return t and t.gameObject or nil
end

local function Press(root, path)
  local go = At(root, path)
  if not go or not Input.TapObject(go) then
    Debug.LogError("[DemoPublisher] cannot press " .. path)
    return false
  end
  return true
end

local function Play(onDone)
  local function Fail(why)
    Debug.LogError("[DemoPublisher] " .. why)
    onDone(false)
  end
  if SdkApiUrlTable.ApiBaseUrl == "" then
    Debug.Log("[DemoPublisher] no publisher server: the stage is passed over")
    return onDone(true)
  end
  if not WaitFor(function() return QNSDKConector.sdkInitSuccess end, 10) then return Fail("the SDK did not start") end
  local remembered = AccountPrefs.IsSignInSuccess == 1
  QNSDKConector._instance:QNLogin()
  if not WaitFor(function() return SignInControl._Instance ~= nil end, 5) then return Fail("no sign-in screen") end
  local control = SignInControl._Instance
  local signIn = control.gameObject
  local signedIn = false
  if remembered then
    -- A remembered account is signed out and in again as the screen opens;
    -- a publisher that no longer knows it refuses the sign-in.
    Debug.Log("[DemoPublisher] signing in again as the remembered account " .. AccountPrefs.User)
    if not WaitFor(function()
      return QNSDKConector.UserId ~= nil or (not IsNull(signIn) and control.WarningText ~= "")
    end, 15) then return Fail("the remembered account's sign-in did not end") end
    signedIn = QNSDKConector.UserId ~= nil and AccountPrefs.IsSignInSuccess == 1
    if not signedIn then Debug.Log("[DemoPublisher] the remembered account was refused: a guest account instead") end
  end
  if not signedIn then
    coroutine.wait(0.1)
    if not Press(signIn, "Panel/GuestBtn") then return onDone(false) end
    local guest
    if not WaitFor(function()
      guest = At(signIn, "Guest(Clone)")
      return guest ~= nil and guest:GetComponent("GuestControl").guestReady == 1
    end, 10) then return Fail("the guest account was not made") end
    Debug.Log("[DemoPublisher] guest account " .. guest:GetComponent("GuestControl").accountName)
    if not Press(guest, "Panel/GuestContinueBtn") then return onDone(false) end
    if not WaitFor(function() return At(signIn, "Guest(Clone)") == nil end, 10) then return Fail("no guest sign-in") end
  end
  Debug.Log("[DemoPublisher] signed in as " .. AccountPrefs.User)
  coroutine.wait(0.2)
  if SignInControl.isEmailBind then
    -- Bound on an earlier run: the player enters the game.
    if not Press(signIn, "Panel/EnterBtn") then return onDone(false) end
    if not WaitFor(function() return IsNull(signIn) end, 10) then return Fail("the game was not entered") end
    Debug.Log("[DemoPublisher] the e-mail was bound before; buying one item in the store")
  else
    if not Press(signIn, "Panel/BindEmailBtn") then return onDone(false) end
    local bind
    if not WaitFor(function() bind = At(signIn, "BindEmail(Clone)"); return bind ~= nil end, 5) then
      return Fail("no e-mail binding screen")
    end
    coroutine.wait(0.1)
    At(bind, "Panel/UserEmail"):GetComponent("InputField").text = kEmail
    if not Press(bind, "Panel/GetCodeBtn") then return onDone(false) end
    local code
    if not WaitFor(function()
      if code == nil then
        code = false
        QNSDK._Instance:GetPage(SdkApiUrlTable.ApiBaseUrl .. "/dev/mailbox?email=" .. URLEncoder.Encode(kEmail),
          function(ok, body) code = ok and body ~= "" and body or nil end)
      end
      return code
    end, 10) then return Fail("no code was mailed") end
    At(bind, "Panel/CodeInput"):GetComponent("InputField").text = code
    if not Press(bind, "Panel/BindEmailBtn") then return onDone(false) end
    if not WaitFor(function() return IsNull(signIn) end, 10) then return Fail("the e-mail was not bound") end
    Debug.Log("[DemoPublisher] the e-mail is bound; buying one item in the store")
  end
  -- The store's pay-method screen as the player first sees it (caught),
  -- left by its exit button; the purchase then goes the app store's way.
  QNSDKConector._instance:Payment("gem_60", "store.gem60", false, 1, "demo", "demo-0")
  local store
  if not WaitFor(function()
    store = GameObject.Find("Purchase(Clone)")
    return store ~= nil and At(store, "Panel/Methods") ~= nil and At(store, "Panel/Methods").transform.childCount > 0
  end, 10) then return Fail("the store screen showed no pay methods") end
  coroutine.wait(0.2)
  -- A probe plays this stage without --play, where nothing takes captures.
  if DemoPlay then DemoPlay.Capture("store") end
  coroutine.wait(0.1)
  if not Press(store, "Panel/ExitBtn") then return onDone(false) end
  QNSDKConector._instance:Payment("gem_60", "store.gem60", true, 1, "demo", "demo-1")
  if not WaitFor(function() return not StorePayments.isBuyEnd or StorePayments.PendingOrders > 0 end, 15) then
    return Fail("the purchase did not start")
  end
  if not WaitFor(function() return StorePayments.isBuyEnd and StorePayments.PendingOrders == 0 end, 60) then
    return Fail("the purchase did not land")
  end
  Debug.Log("[DemoPublisher] bought one item through the store")
  onDone(true)
end

-- The publisher's screens cover the town: while they are up the town's
-- characters and the words and names over them are hidden, and taps on the
-- town stop, as under any screen that covers the scene; they come back when
-- the stage ends.
local function HideTown(hide)
  local town = GameTownSceneControl and GameTownSceneControl.GetInst()
  if town then town:SetCanHideObjShowState(not hide, true, not hide) end
end

function M.Run(onDone)
  coroutine.start(function()
    HideTown(true)
    Play(function(ok)
      HideTown(false)
      onDone(ok)
    end)
  end)
end

if DemoPlayer and DemoPlayer.AddStage then DemoPlayer.AddStage("the publisher's account and store", M.Run) end
