-- A dropdown refreshed twice with the options a, b holds "a b".
-- Run: build/src/client/client --offline --data data --frames 3 --lua tools/probes/dropdown.lua
require("probe_bindings")  -- the members kept for probes (docs/ui.md)
local go = GameObject.New("Probe_Dropdown")
go:AddComponent("Dropdown")
local helper = go:AddComponent("DropDownHelper")
helper:AddOption("a", false, true)
helper:AddOption("b", false, true)
local texts = table.concat(helper:GetOptionTexts(), " ")
print("options", texts)
print((texts == "a b" and "PASS " or "FAIL ") .. "refreshed twice: a b")
