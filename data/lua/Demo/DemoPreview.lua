-- The dialogue preview as a developer drives it, played as a stage of the
-- demo: its component, on an object of the running scene, plays dialogue
-- 1001 by itself with the first unit in range; the player taps through the
-- lines; a tap on the preview's "Next" button plays it again with the next
-- unit, which the player skips. The stage is over once the dialogue has closed.
DemoPreview = DemoPreview or {}

local kDialogue = 1001

local function Mgr()
  return ClientFramework.LuaHelper.GetDialogueMgr()
end

-- Waits (inside a coroutine) until fn() holds; false after `frames` frames.
local function Until(fn, frames)
  for _ = 1, frames do
    if fn() then return true end
    coroutine.step(1)
  end
  return fn()
end

function DemoPreview.Run(onDone)
  coroutine.start(function()
    local go = GameObject.New("DemoDialoguePreview")
    local preview = go:AddComponent("DialogueSceneTest")
    preview.DialogueID = kDialogue
    local function Over(ok)
      GameObject.Destroy(go)
      onDone(ok)
    end
    -- Its first frame with the scripts up plays the dialogue by itself.
    if not Until(function() return preview.AutoPlayed end, 30) or Mgr().StageId ~= kDialogue then
      Debug.LogError("[DemoPreview] the preview did not play dialogue " .. kDialogue)
      return Over(false)
    end
    local first = preview.ActorID
    Debug.Log("[DemoPreview] dialogue " .. kDialogue .. " plays with unit " .. first)
    local taps = 0
    while Mgr().StageId ~= 0 and taps < 20 do
      coroutine.wait(0.2)
      GL_DialogueCtrl.Next()
      taps = taps + 1
    end
    -- "Next" is drawn at (300, 160) to (500, 240) from the screen's top-left corner.
    -- The tap reaches the button in the GUI pass of the coming frame.
    Input.InjectTap(400, Screen.height - 200)
    Until(function() return preview.ActorID ~= first end, 3)
    local second = preview.ActorID
    Debug.Log("[DemoPreview] again with unit " .. second .. ", skipped")
    GL_DialogueCtrl.Skip()
    Over(Mgr().StageId == 0 and second ~= first and second ~= 0)
  end)
end

if DemoPlayer and DemoPlayer.AddStage then DemoPlayer.AddStage("the dialogue preview", DemoPreview.Run) end
