-- Acceptance: a float tween's easings and a Bezier tween's point at 0.5.
local go = GameObject.New("ProbeFloat")
local t = UiTweenFloat.Begin(go, 0, 1, 1, 0)
t.method = EaseType.easeOutBack
t:Sample(0.5, false)
print(string.format("easeOutBack(0.5) = %.4f", t.value))
t.method = EaseType.easeOutQuad
t:Sample(0.5, false)
print(string.format("easeOutQuad(0.5) = %.4f", t.value))

local b = GameObject.New("ProbeBezier")
local bz = UiTweenBezier.Begin(b, false, 1, 0)
bz:SetPath(Vector3.New(0, 0, 0), Vector3.New(0, 1, 0), Vector3.New(1, 1, 0), Vector3.New(1, 0, 0))
bz.method = EaseType.linear
bz:Sample(0.5, false)
local p = b.transform.position
print(string.format("bezier(0.5) = (%.4f, %.4f, %.4f)", p.x, p.y, p.z))
