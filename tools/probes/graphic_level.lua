-- Acceptance: graphic level 3 on a 2340 x 1080 screen with 1536 MB.
--   client --offline --data data --screen 2340x1080 --device mem=1536,api=28 \
--          --frames 2 --lua tools/probes/graphic_level.lua
-- The log then holds "[SetShaerLodLevel]100"; the render resolution is 976 x 450.
DeviceTool.ApplyGraphicLevel(3)
local w, h = DeviceTool.RealWidth, DeviceTool.RealHeight
print(string.format("[probe] resolution %d x %d, memory class %d", w, h, DeviceTool.MemoryLevel))
print((w == 976 and h == 450) and "[probe] graphic level 3: pass" or "[probe] graphic level 3: FAIL")
