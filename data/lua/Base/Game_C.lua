-- The game table: the client calls Game.OnInitOK once the script layer has
-- started, and Game.Clear when it returns to the launcher.

Game = Game or {}

function Game.OnInitOK()
  Debug.Log("[Game] OnInitOK: opening UI_Demo_Panel")
  -- Sound: the audio table, and the player's volumes (full in the demo).
  local audio = ClientFramework.LuaHelper.GetAudioManager()
  if audio then
    audio:Init()
    audio:SetBgmVolume(1)
    audio:SetSEVolume(1)
    audio.SkillVolume = 1
  end
  -- The demo shows no privacy terms: the launch may open the login screen.
  GameManager.IsPrivacyOk = true
  ClientFramework.PanelManager.CreatePanel("UI_Demo_Panel", Game.OnPanelCreated, Game)
end

function Game.OnPanelCreated(self, panel)
  Debug.Log("[Game] panel " .. panel.name .. " is open")
  self.demoPanel = panel
end

function Game.Clear()
  Debug.Log("[Game] Clear")
  Game.demoPanel = nil
  -- The battle goes with the game: a skill still playing stops, and every
  -- pool goes with its objects. The pools' templates come from bundles that
  -- the return to the launcher unloads, so the next game makes them anew.
  -- A pause the battle stood in ends with it: the next battle starts running.
  if KyrelBattleEngine then
    KyrelBattleEngine.Clear()
    KyrelBattleEngine.Pause(false)
  end
  -- A dialogue that plays goes with the game: its actions end and are
  -- released and its module hears the close while this script state is
  -- still there; otherwise the stage, its actions and their pending events
  -- would live on into the next session.
  local dialogue = ClientFramework.LuaHelper.GetDialogueMgr()
  if dialogue then dialogue:OnReset() end
  -- The game world's scenes go with the game.
  if SceneFlow then SceneFlow.Clear() end
end
