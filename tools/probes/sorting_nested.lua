-- Acceptance: the nested example. A panel canvas at order 10; a child
-- Normal controller with orderOpValue 2; a grandchild effect with
-- orderOpValue 1, applied after the child.
local root = GameObject.New("ProbeRootCanvas")
root:AddComponent("Canvas")
root:AddComponent("CanvasScaler")
local panel = GameObject.New("ProbePanel")
panel.transform:SetParent(root.transform)
panel:AddComponent("Canvas").sortingOrder = 10
local child = GameObject.New("ProbeChild")
child.transform:SetParent(panel.transform)
local cc = child:AddComponent("SortingLayerController")
cc.autoSetting = false
cc.layerSettingType = 0  -- Normal
cc.orderOpValue = 2
local fx = GameObject.New("ProbeEffect")
fx.transform:SetParent(child.transform)
fx:AddComponent("ParticleSystemRenderer")
fx:AddComponent("ParticleSystem")
local fc = fx:AddComponent("SortingLayerController")
fc.autoSetting = false
fc.orderOpValue = 1

cc:SetLayerSelf()
print(string.format("child canvas order %d (override %s)", child:GetComponent("Canvas").sortingOrder,
                    tostring(child:GetComponent("Canvas").overrideSorting)))
fc.layerSettingType = 3  -- InheritEffect
fc:SetLayerSelf()
print(string.format("InheritEffect particles order %d", fx:GetComponent("ParticleSystemRenderer").sortingOrder))
fc.layerSettingType = 1  -- Effect
fc:SetLayerSelf()
print(string.format("Effect particles order %d", fx:GetComponent("ParticleSystemRenderer").sortingOrder))
