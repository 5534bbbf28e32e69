-- The dialogue script module: the client hands it every dialogue action
-- it starts and tells it when a step ends with an action and when a stage
-- closes; the module presents the action and moves the dialogue on by
-- firing events on the actions it keeps.
--
-- A step entry reads, from the right: two digits of step number, one digit
-- of action kind (eDSActionType) and the id of the line or actor above
-- them. 1301 is line 1 in step 1, 2302 line 2 in step 2, 1101 the entrance
-- of actor 1 in step 1.

GL_DialogueCtrl = GL_DialogueCtrl or {}

local M = GL_DialogueCtrl

-- The event names, read when first used (the client binds them).
local function E()
  return DialogueMgr.eEventType
end

-- Seconds before a dialogue line moves on by itself; nil waits for Next().
M.AutoDelay = M.AutoDelay or nil
-- The stage that follows a stage when its last step is done (0: none).
M.NextStage = M.NextStage or { [1003] = 1001 }

M.actions = M.actions or {}
-- The lines of the dialogue on show, in order: kept after its close until
-- the next dialogue starts, which starts the list afresh (a stage handed
-- over to by the one before it goes on with that one's list).
M.shown = M.shown or {}

-- The dialogue on show has closed: the next action starts a new list.
local closed = true
-- Inside a hand-over to the stage that follows: its close ends no dialogue.
local handingOver = false

local function Kind(stepIndex)
  return math.floor(stepIndex / 100) % 10
end

local function Id(stepIndex)
  return math.floor(stepIndex / 1000)
end

local function LineText(id)
  local ok, text = pcall(function()
    return LanguageService.Instance:GetFromFile(TextType.DIALOGUE, id)
  end)
  if ok and text and text ~= "" then return text end
  return "line " .. id
end

function M.OnStartCallBack(action)
  if closed then
    closed = false
    M.shown = {}
  end
  local info = action:GetStepInfo()
  local kind = Kind(info.step_index)
  M.actions[#M.actions + 1] = action
  if kind == eDSActionType.AT_DIALOGUE then
    local text = LineText(Id(info.step_index))
    M.shown[#M.shown + 1] = text
    Debug.Log("[Dialogue] " .. action.DStageID .. "/" .. action.DStepID .. ": " .. text)
    if M.AutoDelay then action:DialogueFireEvent(M.AutoDelay, E().ET_GO_NEXT_STEP, 0) end
  else
    -- Entrances, departures and animations take no turn of their own: they
    -- leave the step to the lines beside them.
    Debug.Log("[Dialogue] " .. action.DStageID .. "/" .. action.DStepID .. ": action " .. kind .. " of " .. Id(info.step_index))
  end
end

function M.OnEndCallBack(stageId, stepIndex)
  for i = #M.actions, 1, -1 do
    local a = M.actions[i]
    local info = a and a:GetStepInfo()
    if not info or (info.stage_id == stageId and info.step_index == stepIndex) then table.remove(M.actions, i) end
  end
end

function M.OnCloseUICallBack()
  M.actions = {}
  if not handingOver then closed = true end
  Debug.Log("[Dialogue] closed")
end

-- The player's tap: the line moves on (past the last step the stage closes,
-- or hands over to the stage that follows it). One tap a frame counts: a
-- key and a touch, or two fingers, in one frame are one tap, and the line
-- a tap brings is on the screen for a frame at least. False when nothing
-- moved.
function M.Next()
  local a = M.actions[#M.actions]
  if not a then return false end
  local frame = Time.frameCount
  if M.nextFrame == frame then return false end
  M.nextFrame = frame
  local mgr = ClientFramework.LuaHelper.GetDialogueMgr()
  local nextStage = M.NextStage[a.DStageID] or 0
  if nextStage ~= 0 and mgr:GetCurStepActionCount() >= 0 and a.DStepID == M.LastStep(a.DStageID) then
    handingOver = true
    local ok, err = pcall(a.DialogueFireEvent, a, E().ET_GO_NEXT_STAGE, nextStage)
    handingOver = false
    if not ok then error(err, 0) end
  else
    a:DialogueFireEvent(E().ET_GO_NEXT_STEP, 0)
  end
  return true
end

-- The player skips the dialogue.
function M.Skip()
  local a = M.actions[#M.actions]
  if a then a:DialogueFireEvent(E().ET_CLOSE_STAGE, 0) end
end

-- The highest step number of a stage, from the entries its actions carry.
M.lastSteps = M.lastSteps or { [1001] = 3, [1002] = 3, [1003] = 1, [1004] = 2 }
function M.LastStep(stageId)
  return M.lastSteps[stageId] or 0
end

-- The dialogue preview plays a stage with a chosen tamer or unit.
function M.CustomPlayStage(stageId, ...)
  M.preview = { ... }
  ClientFramework.LuaHelper.GetDialogueMgr():PlayStage(stageId)
end

return M
