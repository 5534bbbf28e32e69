-- The scenes of the game world under their scene ids, and the switches
-- between them. Nothing is declared or loaded until the game is entered.

SceneFlow = SceneFlow or {}
local M = SceneFlow

M.TOWN = 1
M.HOME = 2
M.ISLAND = 3
-- The guild hall. 4 is the demo adventure's level (Demo/DemoAdventure).
M.GUILD = 5
-- The login scene that the launch left loaded. It is no place to go to:
-- declared only so that the first switch into the game world can unload
-- it. The client counts the player as in the game once it is gone (a
-- platform sign-out then logs the player out).
M.LOGIN = 100

local function Scheduler()
  return ClientFramework.SceneSchedulerNative
end

function M.Declare()
  if M.declared then return end
  M.declared = true
  local s = Scheduler()
  s.AddScene(M.TOWN, "Scenes_Town")
  s.SetMainScene(M.TOWN, "Scenes_Town")
  s.AddScene(M.HOME, "Scenes_Home")
  s.SetMainScene(M.HOME, "Scenes_Home")
  s.AddScene(M.ISLAND, "Scenes_Island")
  s.SetMainScene(M.ISLAND, "Scenes_Island")
  s.AddScene(M.GUILD, "Scenes_Guild")
  s.SetMainScene(M.GUILD, "Scenes_Guild")
  s.AddScene(M.LOGIN, "Scenes_Login")
end

-- The game is left (the client goes back to the launcher): the scheduler
-- unloads every scene that it holds and forgets its groups and its current
-- scene, and the next entry into the game declares them anew.
function M.Clear()
  Scheduler().ClearScene()
  M.declared = nil
end

-- What a scene's code takes from its pools at once, by scene id: a pool
-- made on the spot needs its template's bundle loaded before. Each is
-- loaded the first time its scene is entered, within the switch, and kept.
M.PRELOAD = {
  [M.TOWN] = {"Ui_Arrow_02"},  -- the ground marker of a walk
}
M.preloads = {}  -- template name -> false while it loads, true once done

function M.Preload(id)
  local rm = ClientFramework.LuaHelper.GetResManager()
  for _, name in ipairs(M.PRELOAD[id] or {}) do
    if M.preloads[name] == nil then
      M.preloads[name] = false
      -- A load that fails is logged by the loader; it counts as done, so
      -- that no switch waits for it.
      rm:LoadPrefabAsync(name, function() M.preloads[name] = true end)
    end
  end
end

-- Whether the scene's templates are in (the switch waits until they are).
function M.Preloaded(id)
  for _, name in ipairs(M.PRELOAD[id] or {}) do
    if M.preloads[name] ~= true then return false end
  end
  return true
end

-- Each scene's music by its audio id (the town's, the battle's).
M.MUSIC = {[1] = 7, [11] = 8}
function M.PlayMusic(id)
  local music = M.MUSIC[id]
  local audio = ClientFramework.LuaHelper.GetAudioManager()
  if music and audio then audio:Play(SoundType.BGM, music) end
end

-- Goes to the scene id; onFinished runs once the switch is over, onFailed
-- (with the reason) when it failed and the scene left is still current.
-- A switch the scheduler refuses (to the current scene, or while another
-- switch is under way) calls none of the functions handed to it, only its
-- warning says so: the caller hears the refusal here, at once, as a failure.
function M.Goto(id, onFinished, onFailed)
  M.Declare()
  local s = Scheduler()
  -- A switch the scheduler takes is under way (busy) once its Goto returns,
  -- unless it failed within the call; a refused one leaves it as it was.
  local busy = s.IsBusy()
  local answered = false  -- onFailed has been called
  local function failed(reason)
    if answered then return end
    answered = true
    Debug.LogError("[SceneFlow] scene " .. id .. " not entered: " .. reason)
    if onFailed then onFailed(reason) end
  end
  s.Goto(id,
    function()
      Debug.Log("[SceneFlow] scene " .. id .. " loaded")
      M.Preload(id)
    end,
    function()
      -- The game world stands (its main scene is the active scene): the
      -- login scene goes, if it is still there.
      Scheduler().ClearScene(M.LOGIN)
      Debug.Log("[SceneFlow] now in scene " .. id)
      -- What the scene left behind is collected at once (about a millisecond
      -- for the scripts' heap): left to the collector's pace, each switch
      -- adds its garbage to the heap and the resident set grows for hundreds
      -- of switches before the next cycle comes.
      collectgarbage("collect")
      M.PlayMusic(id)
      if onFinished then onFinished() end
    end,
    function() return M.Preloaded(id) end, 0, failed)
  if not answered and (busy or not s.IsBusy()) then
    failed(busy and "another scene switch is under way" or "the scene scheduler started no switch to it")
  end
end

-- Runs fn after some seconds (a switch's finished callback may not start
-- the next switch itself: the scheduler is still busy then).
function M.After(seconds, fn)
  coroutine.start(function()
    coroutine.wait(seconds)
    fn()
  end)
end

-- The demo's walk after game entry: the town behind the loading screen,
-- the home, and back to the town (loaded already) behind a fade; then
-- onDone, when given.
function M.Tour(onDone)
  M.Goto(M.TOWN, function()
    M.After(1.0, function()
      M.Goto(M.HOME, function()
        M.After(1.0, function()
          Scheduler().SetNeedLoading(true, true)
          M.Goto(M.TOWN, function()
            Debug.Log("[SceneFlow] tour done")
            if onDone then M.After(0, onDone) end
          end)
        end)
      end)
    end)
  end)
end
