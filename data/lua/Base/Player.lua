-- The demo's player, guild and server-call modules: the records call these
-- with their script objects (Player.OnLogin(me), Player.OnValueChange(me,
-- key, delta, source), Rpc.OnCallScript(bytes)). The demo's game keeps no
-- state of its own, so they have nothing to do.

Player = Player or {}
Guild = Guild or {}
Rpc = Rpc or {}

function Player.OnLogin(me) end
function Player.OnLogout(me) end
function Player.OnRelease(me) end
function Player.OnValueChange(me, key, delta, source) end
function Guild.OnValueChange(guild, key, delta, source) end
function Rpc.OnCallScript(bytes) end
