-- Loaded before the game table: shared helpers and the panel modules.

Audio = Audio or {}

-- Buttons without a sound id of their own play the common click.
function Audio.PressButtonSound()
  Debug.Log("[Audio] button click sound")
end

require("UI/UI_Demo_Panel")
require("UI/UI_Loading_Panel")
require("Story/GL_DialogueCtrl")
