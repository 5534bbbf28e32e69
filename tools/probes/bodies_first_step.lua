-- Probe (client --offline --data data --frames 6 --dt 0.016666668 --lua tools/probes/bodies_first_step.lua): a
-- script makes 10,000 objects, each with a sphere collider and a rigid body (no gravity, 1.5 apart), and prints
-- how long it took and the time from one frame's Update to the next for the first frames, the first fixed step
-- (the bodies' first) among them; the first body, given a speed, has moved by the fourth frame.
local socket = require("socket.core")
local n = 10000
local t0 = socket.gettime()
local first
for i = 0, n - 1 do
  local go = GameObject.New("Ball" .. i)
  go.transform.position = Vector3.New(1.5 * (i % 22), 1.5 * (math.floor(i / 22) % 22), 1.5 * math.floor(i / 484))
  go:AddComponent("SphereCollider").radius = 0.5
  local rb = go:AddComponent("Rigidbody")
  rb.useGravity = false
  first = first or rb
end
first.velocity = Vector3.New(-1, 0, 0)
local made = socket.gettime()
print(string.format("bodies: made %d in %.1f ms", n, (made - t0) * 1000))
local last, frames, update = made, 0, Update
Update = function(...)
  local now = socket.gettime()
  frames = frames + 1
  if frames <= 4 then print(string.format("bodies: frame %d took %.1f ms", frames, (now - last) * 1000)) end
  if frames == 4 then
    print("bodies: the first body moved " .. (first.transform.position.x < 0 and "ahead" or "not at all"))
  end
  last = now
  if update then return update(...) end
end
