-- The client runs this file first and then calls Main.
-- The feature globals (MODULE_GAMECLIENT, GM_GAMECLIENT, ...) are already set.

require("Base/EnterGame")
require("Base/Player")
if DEMO_PLAY then require("Demo/DemoPlayer") end

function Main()
  Debug.Log("[Main] script layer up, GM view " .. tostring(GM_GAMECLIENT))
  if DEMO_PLAY then DemoPlayer.Start() end
end
