-- Acceptance: the scene scheduler's collection policy follows the memory.
--   client --offline --data data --device mem=8192 --frames 2 --lua tools/probes/memory_class.lua
--   client --offline --data data --device mem=1024 --frames 2 --lua tools/probes/memory_class.lua
-- 8192 MB is a high-memory device: the scheduler collects at time intervals
-- and keeps its scenes otherwise, and released bundles are kept a while;
-- 1024 MB is a low-memory one: it collects always.
local names = {[0] = "ALWAYS", [1] = "ON_CHANGE_SCENE", [2] = "TIME_INTERVAL"}
local classes = {[0] = "Low", [1] = "Medium", [2] = "High"}
local mode = ClientFramework.SceneSchedulerNative.GCMode
print(string.format("[probe] memory class %s, scene collection %s", classes[DeviceTool.MemoryLevel], names[mode]))
