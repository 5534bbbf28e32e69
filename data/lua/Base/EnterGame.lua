-- The client calls EnterGame.Enter(true) once the role has entered the game,
-- and EnterGame.Enter(false) when the account has no role yet, so that the
-- game's role creation takes over.

require("Base/SceneFlow")

EnterGame = EnterGame or {}

function EnterGame.Enter(entered)
  if entered then
    Debug.Log("[EnterGame] the role is in the game")
    -- The game world opens with the town; what else the entry does follows
    -- once the scene walk is over.
    SceneFlow.Tour(function()
      if EnterGame.OnEntered then EnterGame.OnEntered() end
    end)
  else
    Debug.Log("[EnterGame] the account has no role yet")
    if EnterGame.OnNoRole then EnterGame.OnNoRole() end
  end
end
