-- Loaded before the game table: shared helpers and the panel modules.

Audio = Audio or {}

-- A press on a button or toggle that a script bound and that carries no
-- SoundID comes here: it plays the audio table's click (201) through the
-- audio manager, as a press bound by the client's own code does. A button
-- bound with a SoundID plays that sound instead, and one that nothing binds
-- through a script behaviour clicks by its PlaySoundID.
local kClickSound = 201
function Audio.PressButtonSound()
  local audio = ClientFramework.LuaHelper.GetAudioManager()
  if audio then audio:Play(SoundType.SE, kClickSound) end
end

require("UI/UI_Demo_Panel")
require("UI/UI_Loading_Panel")
require("UI/UI_TestFull_Panel")
require("Story/GL_DialogueCtrl")
require("UI/UI_Hint_Panel")
require("UI/UICtrlManager")
