-- Acceptance: the finish sequence's order and count, zero-length and
-- overshooting tweens, a listener that disables its tween, and a tween
-- whose object goes mid-run.
local log = {}
local function note(s) log[#log + 1] = s end

-- The message receiver: a script behaviour's table function of that name.
ProbeRecv = { OnDone = function(sender) note("message") end }
local recv = GameObject.New("ProbeRecv")
recv:AddComponent("LuaBehaviour")

local a = UiTweenFloat.Begin(GameObject.New("ProbeOnce"), 0, 1, 0.5, 0)
a.onFinished = function() note("listener") end
a.onActionWhenFinished = { function() note("action1") end, function() error("middle action fails") end,
                           function() note("action3") end }
a.eventReceiver = recv
a.callWhenFinished = "OnDone"

local counts = { zero = 0, bounce = 0, t1 = 0, t2 = 0, t3 = 0, gone = 0 }
local z = UiTweenFloat.Begin(GameObject.New("ProbeZero"), 0, 1, 0, 0)
z.onFinished = function() counts.zero = counts.zero + 1 end
local bo = UiTweenFloat.Begin(GameObject.New("ProbeBounce"), 0, 1, 1, 0)
bo.method = EaseType.easeOutBounce
bo.onFinished = function() counts.bounce = counts.bounce + 1 end

local t1 = UiTweenFloat.Begin(GameObject.New("ProbeT1"), 0, 1, 0.3, 0)
local t2 = UiTweenFloat.Begin(GameObject.New("ProbeT2"), 0, 1, 0.3, 0)
local t3 = UiTweenFloat.Begin(GameObject.New("ProbeT3"), 0, 1, 0.3, 0)
t1.onFinished = function() counts.t1 = counts.t1 + 1; t1.enabled = false end
t2.onFinished = function() counts.t2 = counts.t2 + 1 end
t3.onFinished = function() counts.t3 = counts.t3 + 1 end

local goneObj = GameObject.New("ProbeGone")
local g = UiTweenFloat.Begin(goneObj, 0, 1, 1, 0)
local updatesAfter = 0
local destroyed = false
g.onUpdate = function() if destroyed then updatesAfter = updatesAfter + 1 end end
g.onFinished = function() counts.gone = counts.gone + 1 end

coroutine.start(function()
  coroutine.wait(0.4)
  GameObject.Destroy(goneObj)
  coroutine.step()  -- the object goes at the end of the frame it was destroyed in
  destroyed = true
  coroutine.wait(1.5)
  print("finish order: " .. table.concat(log, ","))
  print(string.format("zero-duration finishes: %d", counts.zero))
  print(string.format("easeOutBounce finishes: %d", counts.bounce))
  print(string.format("same-frame finishes: %d %d %d", counts.t1, counts.t2, counts.t3))
  print(string.format("destroyed tween: finishes %d, updates after destroy %d", counts.gone, updatesAfter))
end)
