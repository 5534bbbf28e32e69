-- A hand card dragged by a finger onto a drop target: the target's drop
-- callback runs before the card's drag-end callback.
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 60 --lua tools/probes/hand_card_drop.lua
local order = {}
coroutine.start(function()
  local panel = nil
  ClientFramework.PanelManager.CreatePanel("UI_HandCard_Panel", function(_, go) panel = go end, {})
  for _ = 1, 60 do
    if panel then break end
    coroutine.step()
  end
  if not panel then return print("FAIL the hand-card panel was instantiated") end
  local card = panel.transform:Find("Card").gameObject:GetComponent("DragHandCard")
  local target = panel.transform:Find("Target").gameObject:GetComponent("DropHandCard")
  card.DragBeginFun = function() table.insert(order, "begin") end
  card.DragEndFun = function() table.insert(order, "end") end
  target.GetDropFun = function() table.insert(order, "drop") end
  local from = Input.ScreenPointOf(card.gameObject)
  local to = Input.ScreenPointOf(target.gameObject)
  Input.InjectPointerDown(0, from[1], from[2])
  coroutine.step()
  for i = 1, 10 do
    Input.InjectPointerMove(0, from[1] + (to[1] - from[1]) * i / 10, from[2] + (to[2] - from[2]) * i / 10)
    coroutine.step()
  end
  Input.InjectPointerUp(0, to[1], to[2])
  coroutine.step(); coroutine.step()
  local seen = table.concat(order, " ")
  print("order", seen)
  print((seen == "begin drop end" and "PASS " or "FAIL ") .. "the drop callback runs before the drag-end callback")
end)
