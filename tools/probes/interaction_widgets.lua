-- Interaction widgets under the UI root, driven as a player and a script
-- drive them: two stacked click pass-throughs over a button (the button gets
-- the click once); a replace queue whose MaxCount rises while requests wait
-- (the free places fill); a bubble's load callback (read back, and run with
-- its UI object); the joystick template disabled mid-drag (the drag stays,
-- the axes go to 0, the next drag's end resets it).
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 200 --lua tools/probes/interaction_widgets.lua
local function check(what, ok) print((ok and "PASS " or "FAIL ") .. what) end
local root = GameObject.Find("GUIRoot")
local function ui(name, parent, w, h)
  local go = GameObject.New(name, "RectTransform")
  go.transform.position = parent.transform.position
  go.transform:SetParent(parent.transform)
  go.transform.localScale = Vector3.New(1, 1, 1)
  go.rectTransform.anchoredPosition = Vector2.New(0, 0)
  go.rectTransform.sizeDelta = Vector2.New(w, h)
  return go
end
local function steps(n) for _ = 1, n do coroutine.step() end end

coroutine.start(function()
  -- Two stacked pass-throughs over a button.
  local button = ui("Probe_Button", root, 200, 200)
  button:AddComponent("Image")
  local clicks, passed = 0, 0
  button:AddComponent("PointerTrigger").OnClick:AddListener(function()
    clicks = clicks + 1
    if UITools.IsPassedEvent then passed = passed + 1 end
  end)
  for _, name in ipairs({"Probe_Lower", "Probe_Upper"}) do
    local layer = ui(name, root, 200, 200)
    layer:AddComponent("Image")
    layer:AddComponent("EventPass")
  end
  steps(1)
  local at = Input.ScreenPointOf(button)
  Input.InjectTap(at[1], at[2])
  steps(2)
  print("pass-through", clicks, passed)
  check("two stacked pass-throughs hand the click to the button beneath both, once", clicks == 1 and passed == 1)
  GameObject.Destroy(GameObject.Find("Probe_Upper"))
  GameObject.Destroy(GameObject.Find("Probe_Lower"))
  GameObject.Destroy(button)
  steps(1)

  -- The replace queue's MaxCount raised while requests wait.
  local box = ui("Probe_Queue", root, 300, 300)
  local item = ui("Probe_Item", root, 20, 20)
  item:SetActive(false)
  local queue = box:AddComponent("UIReplaceDisplayItem")
  queue.Prefab = item
  queue.MaxCount = 1
  queue.RemainSeconds = 30
  queue.MinSeconds = 30
  local shown = 0
  queue.OnShowNext = function() shown = shown + 1 end
  for _ = 1, 3 do queue:AddOne() end
  local before = shown
  queue.MaxCount = 3
  steps(2)  -- the queue's first frame after it was added, then the next
  print("replace queue", before, shown)
  check("raising MaxCount fills the free places with the waiting requests", before == 1 and shown == 3)

  -- A bubble's load callback.
  local npc = GameObject.New("Probe_Npc")
  local bubble = npc:AddComponent("BubbleInfo")
  local made = nil
  local callback = function(go) made = go.name end
  bubble.LoadUIObjCompleteCall = callback
  check("LoadUIObjCompleteCall reads back as the function set", bubble.LoadUIObjCompleteCall == callback)
  for _ = 1, 120 do
    if made then break end
    coroutine.step()
  end
  print("bubble", made)
  check("the load callback runs with the bubble's UI object", made == "Probe_Npc_BubbleInfo")

  -- The joystick disabled mid-drag.
  local panel = nil
  ClientFramework.PanelManager.CreatePanel("UI_Joystick_Panel", function(_, go) panel = go end, {})
  for _ = 1, 60 do
    if panel then break end
    coroutine.step()
  end
  if not panel then return check("the joystick template was instantiated", false) end
  local joy = nil
  for _, path in ipairs({"", "Joystick"}) do
    local t = path == "" and panel.transform or panel.transform:Find(path)
    if t and not joy then joy = t.gameObject:GetComponent("UI_Joystick_Ctrl") end
  end
  if not joy then return check("the joystick template carries its widget", false) end
  local base = Input.ScreenPointOf(panel.transform:Find("Bg").gameObject)
  Input.InjectTouch(0, Input.TouchPhase.Began, base[1], base[2])
  steps(2)
  Input.InjectTouch(0, Input.TouchPhase.Moved, base[1] + 20, base[2])
  steps(2)
  Input.InjectTouch(0, Input.TouchPhase.Moved, base[1] + 600, base[2])
  steps(2)
  joy.enabled = false
  print("disabled", joy.IsTouching, JoystickAxes.GetAxis("Horizontal"))
  check("disabled mid-drag: the drag stays, the axes go to 0", joy.IsTouching and JoystickAxes.GetAxis("Horizontal") == 0)
  Input.InjectTouch(0, Input.TouchPhase.Ended, base[1] + 600, base[2])
  steps(1)
  joy.enabled = true
  steps(3)
  check("enabled again: still the same drag", joy.IsTouching)
  Input.InjectTouch(0, Input.TouchPhase.Began, base[1], base[2])
  steps(2)
  Input.InjectTouch(0, Input.TouchPhase.Moved, base[1] - 600, base[2])
  steps(2)
  Input.InjectTouch(0, Input.TouchPhase.Ended, base[1] - 600, base[2])
  steps(2)
  check("the next drag's end resets it", not joy.IsTouching and JoystickAxes.GetAxis("Horizontal") == 0)
end)
