-- A small event hub for scripts: listeners by event name, called in the
-- order they were added; an error in one listener does not stop the others.

EventManager = EventManager or { listeners = {} }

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
  for _, fn in ipairs({ unpack(list) }) do
    local ok, err = pcall(fn, ...)
    if not ok then Debug.LogError("[EventManager] " .. tostring(name) .. ": " .. ErrorText(err)) end
  end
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
