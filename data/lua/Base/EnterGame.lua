-- The client calls EnterGame.Enter(true) once the role has entered the game,
-- and EnterGame.Enter(false) when the account has no role yet, so that the
-- game's role creation takes over.

EnterGame = EnterGame or {}

function EnterGame.Enter(entered)
  if entered then
    Debug.Log("[EnterGame] the role is in the game")
    if EnterGame.OnEntered then EnterGame.OnEntered() end
  else
    Debug.Log("[EnterGame] the account has no role yet")
    if EnterGame.OnNoRole then EnterGame.OnNoRole() end
  end
end
