-- The demo's own player in the town: with the town up, it creates the own
-- player at the birth place and two other players that wander, enters the
-- town at once (the follow camera stands behind the own player from then
-- on), walks the own player across the town on the navigation mesh, picks
-- one of the other players with a tap where the player would see it,
-- through the town's own tap handling, and last tilts the phone, which
-- swings the town's camera for a moment. Every step logs a "[DemoTown]" line.

require("Demo/DemoGestures")

DemoTown = DemoTown or {}
local M = DemoTown

M.kOwnId = 1
M.kOthers = {
  {id = 101, name = "Wanderer_1", model = "Traveler", at = {-6, 0, 2}},
  {id = 102, name = "Wanderer_2", model = "Merchant", at = {6, 0, 3}},
}
-- How far above its head mark (the models' "RootBuff", a little over the
-- head) a character's name plate stands, in hundredths of a unit: the plate
-- and the words over it stand on that point.
M.kHeadOffset = 10
-- SceneObjEnum values of the town's named objects.
M.PF_BORN = 1
M.PF_ARENA = 4
M.PF_STATUE = 8
M.kArrow = "Tut_Arrow"  -- the arrow template of the tutorial trail
M.OTHER_PLAYER = 6  -- SceneClickObjTypeEnum of another player

local kStep = 0.1

local function V(t) return Vector3.New(t[1], t[2], t[3]) end

local function Distance(a, b)
  local dx, dz = a.x - b.x, a.z - b.z
  return math.sqrt(dx * dx + dz * dz)
end

-- Waits until fn() is true; false after `limit` seconds (inside a coroutine).
function M.WaitFor(fn, limit)
  local waited = 0
  while not fn() do
    if waited >= limit then return false end
    coroutine.wait(kStep)
    waited = waited + kStep
  end
  return true
end
local WaitFor = M.WaitFor

-- Waits until fn() is true; false after `limit` seconds of real time. A wait
-- on a server counts real time: a run with a fixed frame step (--dt) may step
-- its frames faster than real time, and a loaded machine slower.
function M.WaitForServer(fn, limit)
  local deadline = Time.realtimeSinceStartup + limit
  while not fn() do
    if Time.realtimeSinceStartup >= deadline then return false end
    coroutine.step()
  end
  return true
end

-- Waits (inside a coroutine) until no loading screen or fade covers the
-- screen; false after `limit` seconds.
function M.WaitClear(limit)
  local function Covered(path)
    local go = GameObject.Find(path)
    return go ~= nil and go.activeInHierarchy
  end
  return WaitFor(function() return not Covered("UI_Loading_Panel") and not Covered("UI_FadeInOut_Panel") end, limit)
end

-- Asks for a capture of the screen once no loading screen or fade covers it
-- (at most a few seconds later), without holding up the caller.
function M.CaptureWhenClear(name)
  coroutine.start(function()
    M.WaitClear(5)
    DemoPlay.Capture(name)
  end)
end

-- Walks the own player to the named object; true once it stands there.
local function WalkTo(town, objEnum, what)
  local ok, target = town:GetSceneObjPos(objEnum)
  if not ok then
    Debug.LogError("[DemoTown] the town has no " .. what)
    return false
  end
  if not town:OwnPlayerGoto(target) then
    Debug.LogError("[DemoTown] the own player cannot walk to " .. what)
    return false
  end
  Debug.Log("[DemoTown] the own player walks to " .. what)
  local arrived = WaitFor(function()
    local has, x, _, z = town:GetOwnPlayerPosXYZ()
    return has and math.sqrt((x - target.x) ^ 2 + (z - target.z) ^ 2) <= 1.5
  end, 30)
  if arrived then Debug.Log("[DemoTown] the own player reached " .. what) end
  return arrived
end

-- The camera module: the scene camera's base pose, which the town's follow
-- camera writes once the town hands the camera to it.
local function CameraModule()
  return ClientFramework.LuaHelper.GetGameManager():GetGameModule("CameraModule")
end

-- The pitch of the camera the player looks through, in degrees.
local function Pitch()
  return (Camera.main.transform:GetEulerAngles())
end

-- The player tips the phone's top edge up and holds it there: the view
-- swings down a little about the camera's own axis and, as the phone rests,
-- settles back where the follow camera holds it. True when it did both.
local function TiltThePhone()
  -- The follow camera comes to rest behind the standing player first.
  local last = Pitch()
  local steady = WaitFor(function()
    local now = Pitch()
    local still = math.abs(now - last) < 0.01
    last = now
    return still
  end, 5)
  if not steady then
    Debug.LogError("[DemoTown] the camera never came to rest behind the own player")
    return false
  end
  local rest = Pitch()
  local ax, ay, az = Input.GetAcceleration()
  Input.SetAcceleration(ax, ay + 0.4, az)
  local swing, since = 0, Time.time
  while Time.time - since < 0.5 do
    coroutine.step()
    swing = math.max(swing, Pitch() - rest)
  end
  Input.SetAcceleration(ax, ay, az)
  if swing < 0.1 then
    Debug.LogError("[DemoTown] tilting the phone did not swing the view")
    return false
  end
  Debug.Log(string.format("[DemoTown] tilting the phone swings the view down by %.1f degrees", swing))
  if not WaitFor(function() return math.abs(Pitch() - rest) < 0.01 end, 5) then
    Debug.LogError("[DemoTown] the view did not settle back with the phone at rest")
    return false
  end
  Debug.Log("[DemoTown] the view settles back with the phone at rest")
  return true
end

-- Plays the town; onDone(ok) when it is over.
function M.Run(onDone)
  coroutine.start(function()
    -- The waiting overlay of the role entry covers the screen until the
    -- game's own screens take over; the demo has none, so it goes here.
    local waiting = UI_Waiting_Panel_Manager.GetInstance()
    waiting:HideUI(FloatType.NETCONNECTING)
    waiting:HideUI(FloatType.NORMALWAITTING)
    local town = GameTownSceneControl.GetInst()
    if not town then
      Debug.LogError("[DemoTown] the town has no scene controller")
      return onDone(false)
    end
    local picked = nil
    M.self = {}
    town:SetClickObjCallbackLuaFunc(M.self,
      function(_, kind, point, obj, id)
        if kind == M.OTHER_PLAYER and not picked then
          picked = id
          Debug.Log("[DemoTown] the tap picked player " .. tostring(id))
        end
      end,
      nil, nil, nil, nil)
    local ok, born = town:GetSceneObjPos(M.PF_BORN)
    if not ok then
      Debug.LogError("[DemoTown] the town has no birth place")
      return onDone(false)
    end
    town:CreateOwnPlayer("Hero", 100, M.kOwnId, "DemoHero", born, false, false, M.kHeadOffset)
    -- The player enters the town at once (no flight, no walk out of the
    -- home): the town hands the camera to its follow camera, which stands
    -- behind the own player from then on.
    town:EnterTownWithNoAni()
    for _, o in ipairs(M.kOthers) do
      town:CreateOtherPlayer(o.model, 100, o.id, o.name, V(o.at), false, true, M.kHeadOffset)
    end
    if not WaitFor(function() return town:GetOwnPlayerObj() ~= nil end, 5) then
      Debug.LogError("[DemoTown] the own player's model never came")
      return onDone(false)
    end
    Debug.Log("[DemoTown] the own player stands at the birth place with " .. #M.kOthers .. " others around")
    M.CaptureWhenClear("town")
    local cameraAt = CameraModule().Pos
    if not WalkTo(town, M.PF_ARENA, "the arena") then return onDone(false) end
    local moved = Distance(cameraAt, CameraModule().Pos)
    if moved < 5 then
      Debug.LogError("[DemoTown] the camera stayed behind while the own player walked to the arena")
      return onDone(false)
    end
    Debug.Log("[DemoTown] the camera followed the own player to the arena")
    -- A tutorial trail of arrows shows the way to the statue from where the
    -- player stands; it follows the walk and goes once the player is there.
    local nav = TutorialNav.Instance
    nav.Distance = 1.5
    nav:SetTarget(M.kArrow, "PF_Statue")
    -- The arrows come once their template's pool has loaded; each is a copy
    -- of the template, named after it.
    local arrow = M.kArrow .. "(Clone)"
    if not WaitFor(function() return GameObject.Find(arrow) ~= nil end, 3) then
      Debug.LogError("[DemoTown] the tutorial trail laid no arrows")
      return onDone(false)
    end
    Debug.Log("[DemoTown] a tutorial trail of arrows points to the statue")
    if not WalkTo(town, M.PF_STATUE, "the statue") then return onDone(false) end
    nav:Hide()
    -- The others wander meanwhile; one of them is tapped where it stands.
    local other = M.kOthers[1]
    local has, at = town:GetOnePlayerPos(other.id)
    if not has then
      Debug.LogError("[DemoTown] player " .. other.id .. " is not in the town")
      return onDone(false)
    end
    local screen = town:WorldToScreenPoint(Vector3.New(at.x, at.y + 0.4, at.z))
    Debug.Log("[DemoTown] tapping player " .. other.id)
    DemoGestures.Tap(screen.x, screen.y)
    if not WaitFor(function() return picked ~= nil end, 3) then
      Debug.LogError("[DemoTown] the tap picked nobody")
      return onDone(false)
    end
    if picked ~= other.id then return onDone(false) end
    onDone(TiltThePhone())
  end)
end
