-- The demo's battle: in the battle scene it sets up two formations (the
-- player's side, force 1, on the left; the enemy, force 2, on the right),
-- spawns their actors from the demo's models and plays the skill timeline
-- "Skill_Demo_Battle" for the hero against the traveler. The timeline moves
-- the hero to the target while the camera swings in on the skill's camera
-- clip, plays the attack with its slash sound, flies a bolt to the target,
-- shakes the camera as the target is hit,
-- blacks the scene out for a stretch (the traveler's side but the traveler
-- hidden by the battle scripts) and brings the hero back. Every milestone of
-- the timeline is logged as a "[DemoBattle]" line, in the order they come.
--
-- A command added to the timeline may add its milestone with
-- DemoBattle.AddMilestone(text, test): test() is asked every frame while
-- the skill plays, and text is logged once, the first frame it is true.

require("Base/SceneFlow")
require("Demo/DemoTown")

DemoBattle = DemoBattle or {}
local M = DemoBattle

M.SCENE = 11  -- the battle scene's id with the scheduler
M.kSkill = "Skill_Demo_Battle"
-- What the skill's commands spawn: loaded before the skill, whose pooled
-- copy prepares its commands' pools from them.
M.kPreload = { "Effect_Demo_Bolt", "Effect_Demo_Cast", "Effect_Demo_Hit" }
M.SKILL_ROOT = 1  -- the pool root of timelines (PoolRootType SKILL)
M.PLAYER = 1
M.ENEMY = 2
-- Slot positions of the 2 x 2 grids (slot 1 and 2 the front row).
M.kSlots = {
  [M.PLAYER] = { {-3, 0, -1.5}, {-3, 0, 1.5}, {-5, 0, -1.5}, {-5, 0, 1.5} },
  [M.ENEMY] = { {3, 0, -1.5}, {3, 0, 1.5}, {5, 0, -1.5}, {5, 0, 1.5} },
}
-- The actors: model, force, slot; the first is the attacker, the second its target.
M.kActors = {
  { model = "Hero", force = M.PLAYER, slot = 1 },
  { model = "Traveler", force = M.ENEMY, slot = 1 },
  { model = "Merchant", force = M.ENEMY, slot = 2 },
}

local function Log(text) Debug.Log("[DemoBattle] " .. text) end
local function Fail(text) Debug.LogError("[DemoBattle] " .. text) end

local function Active(name)
  local go = GameObject.Find(name)
  return go ~= nil and go.activeInHierarchy
end

-- The effect of that template that is out of its pool (nil when none is):
-- pooled copies stand under the skill and particle roots, named after their
-- template.
local function EffectUnder(root, template)
  local t = root.transform
  for i = 0, t.childCount - 1 do
    local go = t:GetChild(i).gameObject
    if go.activeInHierarchy and string.sub(go.name, 1, #template) == template then return go end
  end
  return nil
end

-- (Asked every frame while the skill plays: it makes no table.)
function M.EffectObject(template)
  return EffectUnder(KyrelBattleEngine.GetSkillRoot(), template) or EffectUnder(KyrelBattleEngine.GetPSRoot(), template)
end

function M.EffectShown(template) return M.EffectObject(template) ~= nil end

-- A milestone's test: true once the effect has been out of its pool for
-- `frames` of the frames it was asked on (it is asked each frame once the
-- milestones before it are reached).
function M.ShownFor(template, frames)
  local seen = 0
  return function()
    seen = M.EffectShown(template) and seen + 1 or 0
    return seen >= frames
  end
end

-- True while one of the audio manager's pooled sources plays the clip.
function M.Sounding(clipName)
  -- The root of the pooled sources, a child of the manager's object.
  local go = GameObject.Find("AudioSource")
  if go == nil then return false end
  local root = go.transform
  for i = 0, root.childCount - 1 do
    local s = root:GetChild(i).gameObject:GetComponent("AudioSource")
    if s ~= nil and s.isPlaying and s.clipName == clipName then return true end
  end
  return false
end

-- The battle scripts' side of hiding creatures: every actor of the force
-- (or of the listed slots) sinks or comes back.
Battle = Battle or {}
function Battle.ShowZorvik(force, show, ids)
  local listed = nil
  if ids then
    listed = {}
    for _, id in ipairs(ids) do listed[id] = true end
  end
  for _, a in ipairs(M.actors or {}) do
    if a.ForceID == force and (listed == nil or listed[a.FormationID]) then a:Show(show) end
  end
end

-- Milestones of the skill, checked in order every frame while it plays.
M.milestones = M.milestones or {}
-- With a capture name, the screen is captured in the frame the milestone is met.
function M.AddMilestone(text, test, capture)
  table.insert(M.milestones, { text = text, test = test, capture = capture })
end

local function SetUpFormations()
  local F = KyrelBattleFormation
  F.SetFormationSize(2, 2, 2.5)
  F.SetPlayerForce(M.PLAYER)
  F.SetSceneCenter(Vector3.New(0, 0, 0))
  KyrelBattleEngine.PlayerForce = M.PLAYER
  for force, slots in pairs(M.kSlots) do
    for id, p in ipairs(slots) do F.SetFormationPos(force, id, p[1], p[2], p[3]) end
  end
end

local function SpawnActors()
  M.actors = {}
  for _, a in ipairs(M.kActors) do
    local p = M.kSlots[a.force][a.slot]
    -- Each side faces the other.
    local dirX = a.force == M.PLAYER and 1 or -1
    local actor = ClientFramework.LuaHelper.GetResManager():LoadPrefabSyncAndCreateActorCtrl(
      a.slot, a.force, p[1], p[2], p[3], dirX, 0, a.model, 100)
    if not actor then return false end
    table.insert(M.actors, actor)
  end
  return true
end

-- The skill's own milestones, in the order the timeline reaches them.
local function AddSkillMilestones(hero, target)
  M.AddMilestone("the hero runs to the target", function() return hero:IsPlayingAnim(AnimType.WALK) end)
  -- The skill's camera clip holds the camera: the module lets it steer.
  local cameras = ClientFramework.LuaHelper.GetGameManager():GetGameModule("CameraModule")
  M.AddMilestone("the camera swings in on the skill's clip", function() return not cameras.Enable end)
  M.AddMilestone("the hero attacks", function() return hero:IsPlayingAnim(AnimType.ATTACK) end)
  M.AddMilestone("the slash sounds", function() return M.Sounding("se_demo_slash") end)
  M.AddMilestone("the bolt leaves the hero in a flash", function() return M.EffectShown("Effect_Demo_Cast") end)
  M.AddMilestone("the bolt flies to the target", function() return M.EffectShown("Effect_Demo_Bolt") end)
  -- Half the flight's 18 frames.
  M.AddMilestone("the bolt is halfway there", M.ShownFor("Effect_Demo_Bolt", 9), "battle")
  M.AddMilestone("the target is hit", function() return target:IsPlayingAnim(AnimType.HURT) end)
  M.AddMilestone("the hit flashes on the target", function() return M.EffectShown("Effect_Demo_Hit") end)
  -- The shake moves the camera's rig sideways through the camera module.
  M.AddMilestone("the camera shakes", function()
    local x, y, z = cameras:GetParentPosOffset()
    return x * x + y * y + z * z > 1e-4
  end)
  -- The sparks are out of the target's body an eighth of a second after the hit.
  M.AddMilestone("the hit's sparks fly", M.ShownFor("Effect_Demo_Hit", 8), "battle_hit")
  M.AddMilestone("the scene is blacked out", function() return not Active("Arena") end)
  M.AddMilestone("the scene is back", function() return Active("Arena") end)
  M.AddMilestone("the hero is back in its place", function() return hero:IsPlayingAnim(AnimType.IDLE) end)
end

-- The actors go back to their pools once the skill is over: a battle that
-- kept them would leave three more clones under the actor root each time it
-- is played.
local function ReleaseActors()
  for _, a in ipairs(M.actors or {}) do a:Release() end
  M.actors = {}
end

-- Plays the skill; onDone(ok) once it has ended.
local function PlaySkill(onDone)
  local hero, target = M.actors[1], M.actors[2]
  M.milestones = {}
  AddSkillMilestones(hero, target)
  local tl = KyrelBattleEngine.PlayTimeLine(M.kSkill, hero.gameObject, target.gameObject,
    PlayTimeLineMode.DEFAULT_MODE, false, CameraAnimMode.PLAY)
  if not tl then
    Fail("the skill " .. M.kSkill .. " did not start")
    return onDone(false)
  end
  Log("the hero casts " .. M.kSkill)
  local over = false
  tl.CompleteCallFunc = function() over = true end
  local next = 1
  local function Check()
    while next <= #M.milestones and M.milestones[next].test() do
      Log(M.milestones[next].text)
      if M.milestones[next].capture then DemoPlay.Capture(M.milestones[next].capture) end
      next = next + 1
    end
  end
  coroutine.start(function()
    local frames = 0
    while not over and frames < 600 do
      Check()
      coroutine.step()
      frames = frames + 1
    end
    Check()
    if not over then
      Fail("the skill never ended")
      ReleaseActors()
      return onDone(false)
    end
    Log("the skill is over")
    ReleaseActors()
    if next <= #M.milestones then
      Fail("the skill ended before: " .. M.milestones[next].text)
      return onDone(false)
    end
    onDone(true)
  end)
end

-- Each battle's loads of the skill and its effects are requests the
-- resource manager counts: they are given back when the battle is over, or
-- every battle would add its own to the templates' holds for the session.
-- A load still under way (a battle that gave up waiting) is closed first.
local function GiveBack(requests)
  local rm = ClientFramework.LuaHelper.GetResManager()
  for _, r in ipairs(requests) do
    if not r.done then rm:CloseCallBack(r.id) end
    rm:ReleaseResource(r.name)
  end
end

-- Asks for a template with load(name, callback) and notes the request in
-- `requests`; the callback runs when the load is done.
local function Request(requests, name, load, callback)
  local r = { name = name, done = false }
  table.insert(requests, r)
  r.id = load(name, function(...)
    r.done = true
    callback(...)
  end)
end

-- The battle: the scene, the formations, the actors, the preloaded skill,
-- then the skill; onDone(ok) when it is over.
function M.Run(onDone)
  SceneFlow.Declare()
  -- The town stays loaded behind the battle; its characters stay out of it.
  local town = GameTownSceneControl.GetInst()
  if town then town:SetAllDollShowState(false) end
  local s = ClientFramework.SceneSchedulerNative
  s.AddScene(M.SCENE, "Scenes_Battle")
  s.SetMainScene(M.SCENE, "Scenes_Battle")
  SceneFlow.Goto(M.SCENE, function()
    coroutine.start(function()
      if not KyrelBattleEngine.GetBattleCameraRoot() then
        Fail("the battle scene has no camera rig")
        return onDone(false)
      end
      -- The scene's black camera, which the skill's blackout turns on.
      local gm = ClientFramework.LuaHelper.GetGameManager()
      gm:GetGameModule("CameraModule"):CreateBlackCamera()
      SetUpFormations()
      if not SpawnActors() then
        Fail("the actors could not be spawned")
        return onDone(false)
      end
      Log("two sides stand in formation: " .. #M.actors .. " actors")
      local rm = ClientFramework.LuaHelper.GetResManager()
      local requested = {}
      local function Over(ok)
        GiveBack(requested)
        onDone(ok)
      end
      local waiting = #M.kPreload
      for _, name in ipairs(M.kPreload) do
        Request(requested, name, function(n, done) return rm:LoadPrefabAsync(n, done) end,
          function() waiting = waiting - 1 end)
      end
      local ready = false
      if DemoTown.WaitFor(function() return waiting == 0 end, 10) then
        Request(requested, M.kSkill,
          function(n, done) return rm:LoadPrefabAsyncAndCreatePool(n, done, M.SKILL_ROOT, false) end,
          function(pool) ready = pool ~= nil end)
      end
      if not DemoTown.WaitFor(function() return ready end, 10) then
        Fail("the skill " .. M.kSkill .. " never loaded")
        return Over(false)
      end
      PlaySkill(Over)
    end)
  end)
end

DemoPlayer.AddStage("the battle", M.Run)
