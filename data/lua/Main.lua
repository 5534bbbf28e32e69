-- The client runs this file first and then calls Main.
-- The feature globals (MODULE_GAMECLIENT, GM_GAMECLIENT, ...) are already set.

function Main()
  Debug.Log("[Main] script layer up, GM view " .. tostring(GM_GAMECLIENT))
end
