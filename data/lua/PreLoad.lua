-- Loaded before the game table: shared helpers and the panel modules.

Audio = Audio or {}

-- A press on a button that a script bound and that has no SoundID comes
-- here. The demo's buttons and toggles carry a PlaySoundID, which plays the
-- audio table's click itself, so this only marks the press.
function Audio.PressButtonSound()
  Debug.Log("[Audio] button click sound")
end

require("UI/UI_Demo_Panel")
require("UI/UI_Loading_Panel")
require("UI/UI_TestFull_Panel")
require("Story/GL_DialogueCtrl")
require("UI/UI_Hint_Panel")
require("UI/UICtrlManager")
