-- The demo's stage of widgets, each caught in a capture a person can look
-- at (DemoPlay.Capture): a rich text with emoji and pictures in its line, a
-- label that shrinks its text into its box, an outlined and a shadowed
-- text, a picture stored as one half and drawn mirrored, a masked screen
-- switch caught half open, speech bubbles over the town's characters and a
-- room with a mirror. Every step logs a "[DemoWidgets]" line.
require("Base/SceneFlow")
require("Demo/DemoTown")

DemoWidgets = DemoWidgets or {}
local M = DemoWidgets

M.kPanel = "UI_Widgets_Panel"
M.kGroups = { "Group_RichText", "Group_Labels", "Group_Mirror" }
M.MIRROR_SCENE = 12
M.kMirrorScene = "Scenes_Mirror"
-- What the town's characters say (the own player and the wanderers of the town walk).
M.kWords = {
  own = "What a fine day in the town!",
  [101] = "Safe travels!",
  [102] = "Fresh bread, two coins!",
}

local WaitFor = DemoTown.WaitFor
local function Log(text) Debug.Log("[DemoWidgets] " .. text) end
local function Fail(text) Debug.LogError("[DemoWidgets] " .. text) end
local function Frames(n) coroutine.step(n or 1) end

local function Part(root, path)
  local t = root.transform:Find(path)
  return t and t.gameObject or nil
end

-- Shows one group of the panel, the others hidden, and gives the canvas a
-- few frames to lay it out and load its pictures.
local function ShowOnly(panel, group)
  for _, g in ipairs(M.kGroups) do Part(panel, g):SetActive(g == group) end
  Frames(3)
end

-- What each group shows, logged as it is caught (the lines the shrink text
-- took; the other groups need no count).
local function ShrinkLines(panel)
  local shrink = Part(panel, "Group_Labels/Shrink_Frame/Text"):GetComponent("ShrinkText")
  return "the shrink text fits its box on " .. shrink.VisibleLines .. " lines"
end

M.kShown = {
  { group = "Group_RichText", capture = "rich_text",
    says = function() return "the rich text shows its emoji and its pictures in the line" end },
  { group = "Group_Labels", capture = "labels", says = ShrinkLines },
  { group = "Group_Mirror", capture = "mirrored_image",
    says = function() return "the mirrored image draws its half twice" end },
}

-- Each group on its own, caught.
local function ShowGroups(panel)
  for _, shown in ipairs(M.kShown) do
    ShowOnly(panel, shown.group)
    Log(shown.says(panel))
    DemoPlay.Capture(shown.capture)
    Frames()
  end
  return true
end

-- The labels are frozen into the mask, the mirrored picture comes up under
-- it, and the mask opens from the centre: caught opening.
local function ScreenSwitch(panel)
  ShowOnly(panel, "Group_Labels")
  local switch = Part(panel, "MaskSwitch"):GetComponent("UI_MaskScreenSwitch_Update")
  local frozen = false
  switch.Step = 0
  switch:TryPlay(function() frozen = true end)
  -- The capture comes once the device has drawn the frame, in real time:
  -- frames of a fixed step may run faster than that.
  if not DemoTown.WaitForServer(function() return frozen end, 2) then return false end
  ShowOnly(panel, "Group_Mirror")
  for i = 1, 6 do
    switch.Step = i * 0.05
    Frames()
  end
  Log("the masked screen switch is opening")
  DemoPlay.Capture("screen_switch")
  for i = 7, 20 do
    switch.Step = i * 0.05
    Frames()
  end
  Part(panel, "MaskSwitch/Image_Mask"):SetActive(false)
  switch:MakeTextureTransparent()
  return true
end

local function PlayPanel(onDone)
  local panel = nil
  ClientFramework.PanelManager.CreatePanel(M.kPanel, function(_, go) panel = go end, {})
  if not WaitFor(function() return panel ~= nil end, 5) then
    Fail("the widget panel never came")
    return false
  end
  Frames(2)
  local ok = ShowGroups(panel) and ScreenSwitch(panel)
  ClientFramework.PanelManager.ClosePanelUI(panel)
  return ok
end

-- How far to each side of the own player the others stand while they
-- speak, across the camera's view (world units).
M.kApart = 5.5

-- The others stop wandering and stand beside the own player, one on each
-- side as the camera sees it, as a game stages a talk: every name plate
-- and word bubble, which keep their size on the screen, stands clear of
-- the others'. True once their models are in.
local function StandBeside(town)
  local has, at = town:GetOwnPlayerPos()
  if not has then return false end
  local eye = Camera.main.transform.position
  local fx, fz = at.x - eye.x, at.z - eye.z
  local len = math.sqrt(fx * fx + fz * fz)
  if len < 0.001 then return false end
  -- The camera's right across the ground.
  local rx, rz = fz / len, -fx / len
  for i, o in ipairs(DemoTown.kOthers) do
    local side = i == 1 and -1 or 1
    local p = Vector3.New(at.x + rx * side * M.kApart, at.y, at.z + rz * side * M.kApart)
    town:CreateOtherPlayer(o.model, 100, o.id, o.name, p, true, false, DemoTown.kHeadOffset)
  end
  return WaitFor(function()
    for _, o in ipairs(DemoTown.kOthers) do
      if not town:GetOnePlayerPosXYZ(o.id) then return false end
    end
    return true
  end, 3)
end

-- The town's characters speak: a word bubble over each of them, facing the
-- camera over its name plate.
local function Bubbles()
  local town = GameTownSceneControl.GetInst()
  if not town or not town:GetOwnPlayerObj() then
    Fail("the town has no own player to speak")
    return false
  end
  -- The battle left them hidden while the town stood behind it.
  town:SetAllDollShowState(true)
  if not StandBeside(town) then
    Fail("the others did not come to stand beside the own player")
    return false
  end
  town:SetOwnHeadWord(M.kWords.own, 8, true)
  for _, o in ipairs(DemoTown.kOthers) do town:SetOnePlayerHeadWord(o.id, M.kWords[o.id], 8, true) end
  local bubble = nil
  if not WaitFor(function()
    bubble = GameObject.Find("3DGUIRoot")
    return bubble ~= nil and bubble.transform.childCount > 0
  end, 3) then
    Fail("no speech bubble came")
    return false
  end
  coroutine.wait(0.5)
  Log("speech bubbles stand over the town's characters")
  DemoPlay.Capture("bubbles")
  Frames()
  return true
end

local function Goto(id, name)
  if name and not M.declared then
    M.declared = true
    local s = ClientFramework.SceneSchedulerNative
    s.AddScene(id, name)
    s.SetMainScene(id, name)
  end
  local arrived = false
  SceneFlow.Goto(id, function() arrived = true end)
  return WaitFor(function() return arrived end, 20)
end

-- A room with a mirror on its back wall: what stands in front shows in it,
-- mirrored. The town stays loaded behind it; its characters stay out of it.
local function Mirror()
  local town = GameTownSceneControl.GetInst()
  if town then town:SetAllDollShowState(false) end
  if not Goto(M.MIRROR_SCENE, M.kMirrorScene) then
    Fail("the mirror room never came")
    return false
  end
  local clear = WaitFor(function()
    local loading = GameObject.Find("UI_Loading_Panel")
    return loading == nil or not loading.activeInHierarchy
  end, 5)
  coroutine.wait(0.3)
  Log("the mirror room shows its reflection")
  DemoPlay.Capture("mirror")
  Frames()
  return clear
end

function M.Run(onDone)
  coroutine.start(function()
    SceneFlow.Declare()
    if not PlayPanel() then return onDone(false) end
    if not Goto(SceneFlow.TOWN) then
      Fail("the town never came back")
      return onDone(false)
    end
    if not Bubbles() then return onDone(false) end
    if not Mirror() then return onDone(false) end
    -- The game goes on in the town, its characters back.
    local back = Goto(SceneFlow.TOWN)
    local town = GameTownSceneControl.GetInst()
    if town then town:SetAllDollShowState(true) end
    onDone(back)
  end)
end

if DemoPlayer and DemoPlayer.AddStage then DemoPlayer.AddStage("the widgets", M.Run) end
