-- The demo's player: with DEMO_PLAY set (the client's --play), it plays the
-- login road as a player would. The platform signs the player in, then it
-- taps the enter button of the selected server
-- through injected input, creates a role when the account has none, and
-- ends the run once the role is in the game. Every step waits for what the player would see first.
-- At the login screen (and its server list), in the town, the battle, the
-- adventure level, the lists, the widgets and the store it asks for a
-- capture of the screen (written with the client's --captures).

require("Demo/DemoTown")

DemoPlayer = DemoPlayer or {}

local kPanel = "ui_login_panel"
local kEnterButton = kPanel .. "/Node_SwitchServer/Button_ServerLogin"
local kSelectButton = kPanel .. "/Node_SwitchServer/Button_SelectServer"
local kServerList = kPanel .. "/Node_SelectServer"
local kBackButton = kServerList .. "/Button_Back"

-- The object at path when it is on show, else nil.
local function Shown(path)
  local go = GameObject.Find(path)
  if go and go.activeInHierarchy then return go end
  return nil
end

-- Waits until the object at path is on show; false after `limit` seconds
-- of real time (the screens come after the servers' answers).
local function WaitShown(path, limit)
  return DemoTown.WaitForServer(function() return Shown(path) ~= nil end, limit)
end

-- The run ends as a failure (the client's status says so).
local function Give(up)
  DemoPlay.Fail(up)
end

-- The demo panel shows its waiting overlay and its fade once pressed
-- (about a second and a half): the login screen is caught once they are
-- over. When the panel comes, against the login screen, depends on how fast
-- their bundles load.
local function WaitForTheDemoPanel()
  DemoTown.WaitFor(function() return UI_Demo_Panel and UI_Demo_Panel.clicks and UI_Demo_Panel.clicks > 0 end, 5)
  coroutine.wait(1.6)
  DemoTown.WaitClear(5)
end

-- The server list over the login screen's blurred still, caught, then
-- left again by its back button; false when a step did not come.
local function CaptureServerList()
  if not Input.TapObject(Shown(kSelectButton)) or not WaitShown(kServerList, 5) then return false end
  coroutine.wait(0.5)
  DemoPlay.Capture("login_blur")
  coroutine.wait(0.2)
  return Input.TapObject(Shown(kBackButton)) and WaitShown(kEnterButton, 5)
end

function DemoPlayer.Run()
  DemoPlay.Stage("the login screen")
  if not WaitShown(kPanel, 120) then return Give("the login screen never came") end
  Debug.Log("[Demo] the login screen is on show")
  -- The platform's own sign-in view: the player signs in there, and the
  -- platform tells the game (in a demo run it answers with the demo's account).
  Debug.Log("[Demo] the player signs in on the platform")
  if not WaitShown(kEnterButton, 20) then return Give("the enter button never came (no platform sign-in)") end
  coroutine.wait(0.5)
  WaitForTheDemoPanel()
  DemoPlay.Capture("login")
  if not CaptureServerList() then return Give("the server list did not open and close") end
  coroutine.wait(0.5)
  Debug.Log("[Demo] tapping the enter button")
  DemoPlay.Stage("the login")
  -- Input.TapObject taps only where the player would hit the button.
  if not Input.TapObject(Shown(kEnterButton)) then return Give("the enter button could not be tapped") end
end

function DemoPlayer.OnNoRole()
  Debug.Log("[Demo] creating a role")
  RoleController.Instance:CreateRole("DemoHero", 1)
end

-- In the game the player walks the town (Demo/DemoTown), then levels up:
-- the scripts ask the server for the change, and the run ends when the
-- player record reports it.
function DemoPlayer.OnEntered()
  DemoPlay.Stage("the town walk")
  -- A game closes its login screen once the role is in; the demo has no screens of its own to do it.
  ClientFramework.LuaHelper.GetLoginManager():CloseLogin()
  DemoTown.Run(function(ok)
    if not ok then return Give("the town walk did not end well") end
    Debug.Log("[Demo] the town walk is over")
    DemoPlayer.LevelUp()
  end)
end

function DemoPlayer.LevelUp()
  DemoPlay.Stage("the level-up")
  local me = ClientFramework.LuaHelper.GetMe()
  local level = me:GetValue(5)
  local told = false
  Player.OnValueChange = function(_, key, delta)
    if key ~= 5 or told then return end
    told = true
    Debug.Log("[Demo] level " .. tostring(level) .. " -> " .. tostring(level + delta))
    DemoPlayer.RunStages(1)
  end
  Debug.Log("[Demo] asking the server for a level up")
  me:CallServerScript("value 5 1")
end

-- The demo's later stages (a battle, an adventure level), in order. A
-- stage's script adds itself with DemoPlayer.AddStage(name, run), where
-- run(onDone) plays it and calls onDone(ok) once it is over.
DemoPlayer.Stages = DemoPlayer.Stages or {}

function DemoPlayer.AddStage(name, run)
  table.insert(DemoPlayer.Stages, { name = name, run = run })
end

function DemoPlayer.RunStages(i)
  local stage = DemoPlayer.Stages[i]
  if not stage then return DemoPlay.Finish("in the game") end
  Debug.Log("[Demo] playing " .. stage.name)
  DemoPlay.Stage(stage.name)
  stage.run(function(ok)
    if not ok then return Give(stage.name .. " did not end well") end
    Debug.Log("[Demo] " .. stage.name .. " is over")
    DemoPlayer.RunStages(i + 1)
  end)
end

function DemoPlayer.Start()
  EnterGame.OnNoRole = DemoPlayer.OnNoRole
  EnterGame.OnEntered = DemoPlayer.OnEntered
  coroutine.start(DemoPlayer.Run)
end

-- The stages, in the order they play (each adds itself on load).
require("Demo/DemoPreview")
require("Demo/DemoBattle")
require("Demo/DemoAdventure")
require("Demo/DemoLists")
require("Demo/DemoWidgets")
require("Demo/DemoPublisher")
