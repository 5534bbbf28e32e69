-- Probe (client --offline --data data --frames 420 --dt 0.016666668 --lua tools/probes/ui_frame.lua): the UI
-- canvas and the UI camera keep their world places from frame 20 to frame 400; a masked screen switch whose
-- host a script destroys in the frame of its TryPlay calls nothing back; of two identical sprite requests on one
-- image only the first's callback runs.
local canvas = GameObject.Find("UICanvas").transform
local camera = GameObject.Find("UICamera").transform
local function at(t) local p = t.position return string.format("(%.4f, %.4f, %.4f)", p.x, p.y, p.z) end
local function until_frame(n) while Time.frameCount < n do coroutine.step() end end
local image = GameObject.New("ProbeSprite", "RectTransform"):AddComponent("Image")
local sprites = {}
UITools.SetImageSpriteWithCallback(image, 1, 1, function() sprites[#sprites + 1] = "first" end)
UITools.SetImageSpriteWithCallback(image, 1, 1, function() sprites[#sprites + 1] = "second" end)
coroutine.start(function()
  coroutine.step()
  local host = GameObject.New("ProbeDestroyedHost")
  local sw = host:AddComponent("UI_MaskScreenSwitch_Update")
  local calls = 0
  sw:TryPlay(function() calls = calls + 1 end)
  GameObject.Destroy(host)
  coroutine.step(3)
  print("destroyed switch host\tcallback runs " .. calls)
  coroutine.step(60)
  print("same sprite twice\t" .. table.concat(sprites, ",") .. "\t" .. (image.sprite and image.sprite.name or "none"))
end)
coroutine.start(function()
  until_frame(20)
  local canvas20, camera20 = at(canvas), at(camera)
  until_frame(400)
  print("canvas\t" .. (at(canvas) == canvas20 and "still" or "moved") .. "\t" .. canvas20 .. " -> " .. at(canvas))
  print("camera\t" .. (at(camera) == camera20 and "still" or "moved") .. "\t" .. camera20 .. " -> " .. at(camera))
end)
