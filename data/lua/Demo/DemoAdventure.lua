-- The demo's adventure level, played as a stage of the demo: the scene
-- scheduler enters the demo level, the own player comes in at the level's
-- birth place with the camera beside it, walks right by joystick into the
-- range in front of the gate, and on the range's report a short dialogue
-- plays through the story layer, each line typed word by word before the
-- player taps on. Every step logs a "[DemoAdventure]" line.

DemoAdventure = DemoAdventure or {}
local M = DemoAdventure

M.SCENE_ID = 4
M.kScene = "Scenes_Adventure"
M.kDialogue = 1005
M.kBorn = { -20, 0, 0 }
M.kRange = "Range_Gate"
M.kTutorialTarget = "UI_Demo_Panel/Btn_Start"  -- what the tutorial step points at

local function V(t) return Vector3.New(t[1], t[2], t[3]) end

-- Waits (inside a coroutine) until fn() holds; false after `limit` seconds.
local function WaitFor(fn, limit)
  local waited = 0
  while not fn() do
    if waited >= limit then return false end
    coroutine.wait(0.1)
    waited = waited + 0.1
  end
  return true
end

local function Mgr()
  return ClientFramework.LuaHelper.GetDialogueMgr()
end

-- A line typed word by word on a drama text of its own, in the dialogue
-- box's line (when there is a box); true once the typewriter reports the
-- whole line shown. With a capture name the screen is captured while the
-- line is being typed.
local function TypeLine(text, box, capture)
  local line = box and box.transform:Find("Box/Line/Line_Template")
  local go
  if line then
    go = GameObject.Instantiate(line.gameObject, line.parent)
    go:SetActive(true)
  else
    go = GameObject.New("DemoAdventureLine")
    go:AddComponent("InlinePicText")
  end
  local drama = go:AddComponent("DramaWordPlay")
  local done = false
  drama.CallFinishedTime = 0.2
  drama.onPlayFinishedLua = function() done = true end
  drama:PlayDrama(text, 20)
  if capture then
    coroutine.wait(0.5)
    DemoPlay.Capture(capture)
  end
  local ok = WaitFor(function() return done end, 10)
  GameObject.Destroy(go)
  return ok
end

-- The stage's lines, each typed, then a tap on; true once the stage has closed.
local function PlayLines(box)
  Mgr():PlayStage(M.kDialogue)
  local read = 0
  for _ = 1, 10 do
    if Mgr().StageId == 0 then break end
    if not WaitFor(function() return #GL_DialogueCtrl.shown > read or Mgr().StageId == 0 end, 5) then return false end
    if #GL_DialogueCtrl.shown > read then
      read = read + 1
      local line = GL_DialogueCtrl.shown[read]
      if not TypeLine(line, box, read == 1 and "adventure" or nil) then return false end
      Debug.Log("[DemoAdventure] the line \"" .. line .. "\" is typed out")
      GL_DialogueCtrl.Next()
    end
  end
  return Mgr().StageId == 0 and read > 0
end

-- The dialogue of the range, in a dialogue box at the foot of the screen:
-- each line typed, then a tap on; true once the stage has closed.
local function PlayDialogue()
  GL_DialogueCtrl.shown = {}
  local box = nil
  ClientFramework.PanelManager.CreatePanel("UI_Dialogue_Panel", function(_, go) box = go end, {})
  WaitFor(function() return box ~= nil end, 3)
  local ok = PlayLines(box)
  if box then ClientFramework.PanelManager.ClosePanelUI(box) end
  return ok
end

-- The tutorial's step after the dialogue: the overlay darkens the screen
-- but for the demo panel's start button, its arrow points at the button,
-- and the player's tap in the hole reaches the button. True once it has.
local function TutorialTap()
  local tut = {}
  ClientFramework.PanelManager.CreatePanel("UI_Tutorial_Panel", function(_, go)
    tut.panel = go
    tut.helper = go:GetComponent("TutorialHelper")
  end, tut)
  if not WaitFor(function() return tut.helper ~= nil end, 3) then return false end
  tut.helper.FindAction = function(obj)
    tut.looked = true
    if not obj then return end
    tut.target = obj
    tut.helper:SetTarget(obj.transform, true)
    tut.helper:ForwardEvent(obj)
    tut.helper:ArrowFollow(ElementSide.Right)
  end
  tut.helper:FindGameObject(M.kTutorialTarget, 0, 1, false)
  if not WaitFor(function() return tut.looked end, 2) or not tut.target then return false end
  Debug.Log("[DemoAdventure] the tutorial arrow points at " .. tut.target.name)
  -- The player taps the hole, where the overlay's proxy stands over the button.
  local clicks = UI_Demo_Panel.clicks
  coroutine.wait(0.5)
  if not Input.TapObject(tut.panel.transform:Find("Proxy").gameObject) then return false end
  local reached = WaitFor(function() return UI_Demo_Panel.clicks > clicks end, 2)
  ClientFramework.PanelManager.ClosePanelUI(tut.panel)
  if reached then Debug.Log("[DemoAdventure] the tap in the tutorial's hole reached " .. tut.target.name) end
  return reached
end

-- Plays the level; onDone(ok) when it is over.
function M.Run(onDone)
  SceneFlow.Declare()
  local s = ClientFramework.SceneSchedulerNative
  if not M.declared then
    M.declared = true
    s.AddScene(M.SCENE_ID, M.kScene)
    s.SetMainScene(M.SCENE_ID, M.kScene)
  end
  SceneFlow.Goto(M.SCENE_ID, function()
    coroutine.start(function()
      local root = GameObject.Find("AdventureLevel")
      local level = root and root:GetComponent("AdventureLevelCtrl")
      if not level then
        Debug.LogError("[DemoAdventure] the level has no controller")
        return onDone(false)
      end
      Debug.Log("[DemoAdventure] the adventure level is up")
      local entered = nil
      level:SetEventRangeFunc(function(go) if not entered then entered = go.name end end, nil, nil)
      level:InitLevel()
      level:ResetCameraPos(V(M.kBorn))
      level:CreateOwnPlayer("Hero", 100, 1, "DemoHero", V(M.kBorn), 0, false, false)
      if not WaitFor(function() return level.PlayerModelObj ~= nil end, 5) then
        Debug.LogError("[DemoAdventure] the own player's model never came")
        return onDone(false)
      end
      Debug.Log("[DemoAdventure] the own player stands at the level's start")
      if M.OnPlayerReady then M.OnPlayerReady(level) end
      -- The player holds the on-screen joystick pushed to the right.
      local joystick = nil
      ClientFramework.PanelManager.CreatePanel("UI_Joystick_Panel", function(_, go) joystick = go end, {})
      if not WaitFor(function() return joystick ~= nil end, 5) then
        Debug.LogError("[DemoAdventure] the joystick never came")
        return onDone(false)
      end
      local base = Input.ScreenPointOf(joystick.transform:Find("Bg").gameObject)
      -- The base comes under the finger once the drag is seen; then the
      -- finger goes on beyond the stick's rim.
      Input.InjectTouch(0, Input.TouchPhase.Began, base[1], base[2])
      coroutine.wait(0.1)
      Input.InjectTouch(0, Input.TouchPhase.Moved, base[1] + 20, base[2])
      coroutine.wait(0.1)
      Input.InjectTouch(0, Input.TouchPhase.Moved, base[1] + 180, base[2])
      Debug.Log("[DemoAdventure] the joystick walks the own player right")
      local came = WaitFor(function() return entered ~= nil end, 20)
      Input.InjectTouch(0, Input.TouchPhase.Ended, base[1] + 180, base[2])
      coroutine.wait(0.1)
      ClientFramework.PanelManager.ClosePanelUI(joystick)
      if not came then
        Debug.LogError("[DemoAdventure] the own player never reached the range")
        return onDone(false)
      end
      Debug.Log("[DemoAdventure] the own player entered the range " .. entered)
      if not PlayDialogue() then
        Debug.LogError("[DemoAdventure] the dialogue did not play through")
        return onDone(false)
      end
      Debug.Log("[DemoAdventure] the dialogue is over")
      if not TutorialTap() then
        Debug.LogError("[DemoAdventure] the tutorial step did not play through")
        return onDone(false)
      end
      level:ResetAll()
      onDone(true)
    end)
  end)
end

if DemoPlayer and DemoPlayer.AddStage then DemoPlayer.AddStage("the adventure level", M.Run) end
