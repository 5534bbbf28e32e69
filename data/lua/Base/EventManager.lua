-- A small event hub for scripts: listeners by event name, called in the
-- order they were added; an error in one listener does not stop the others.
-- A listener may add or remove listeners while an event is dispatched: one
-- removed before its turn is not called, one added is first called by the
-- next dispatch.

EventManager = EventManager or { listeners = {} }
-- The listeners each dispatch under way still has to call, by event name.
EventManager.dispatching = EventManager.dispatching or {}

function EventManager.AddListener(name, fn)
  local list = EventManager.listeners[name]
  if not list then
    list = {}
    EventManager.listeners[name] = list
  end
  list[#list + 1] = fn
end

function EventManager.RemoveListener(name, fn)
  local list = EventManager.listeners[name]
  if not list then return end
  for i = #list, 1, -1 do
    if list[i] == fn then table.remove(list, i) end
  end
  local under_way = EventManager.dispatching[name]
  if not under_way then return end
  for _, called in ipairs(under_way) do
    for i = 1, called.n do
      if called[i] == fn then called[i] = false end
    end
  end
end

-- A listener's error as text. An error object that gives none (its
-- __tostring raises, or returns no text) is named by its type, so that the
-- report cannot fail and keep the later listeners from the event.
local function ErrorText(err)
  local ok, text = pcall(tostring, err)
  if ok and type(text) == "string" then return text end
  return "(error object is a " .. type(err) .. " value)"
end

function EventManager.Dispatch(name, ...)
  local list = EventManager.listeners[name]
  if not list then return end
  -- The listeners as they stand now; a removal strikes its entry out.
  local called = { n = #list }
  for i = 1, called.n do called[i] = list[i] end
  local under_way = EventManager.dispatching[name]
  if not under_way then
    under_way = {}
    EventManager.dispatching[name] = under_way
  end
  under_way[#under_way + 1] = called
  for i = 1, called.n do
    local fn = called[i]
    if fn then
      local ok, err = pcall(fn, ...)
      if not ok then Debug.LogError("[EventManager] " .. tostring(name) .. ": " .. ErrorText(err)) end
    end
  end
  for i = #under_way, 1, -1 do
    if under_way[i] == called then
      table.remove(under_way, i)
      break
    end
  end
  if #under_way == 0 then EventManager.dispatching[name] = nil end
end

-- Events the client raises itself ("OnWaittingPanelVisible", ...).
function EventManager.OnGlobalEvent(name, ...)
  EventManager.Dispatch(name, ...)
end

EventManager.AddListener("OnWaittingPanelVisible", function(visible)
  Debug.Log("[EventManager] waiting overlay visible: " .. tostring(visible))
end)

EventManager.AddListener("DemoStart", function(count)
  Debug.Log("[EventManager] DemoStart #" .. count)
end)

Debug.Log("[EventManager] ready")
