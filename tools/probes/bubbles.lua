-- A speech line over a scene object: the bubble loads its kind's shipped
-- template and makes its UI object under the shared bubble canvas.
-- Run: build/src/client/client --offline --data data --dt 0.016666668 --frames 60 --lua tools/probes/bubbles.lua
local function check(what, ok) print((ok and "PASS " or "FAIL ") .. what) end
local npc = GameObject.New("Npc")
local bubble = npc:AddComponent("BubbleInfo")
bubble.EBubbleType = BubbleInfo.BubbbleTypeEnum.BUBBLE_WORD
bubble:SetText("hello", "")
coroutine.start(function()
  for _ = 1, 30 do
    if bubble.UIRootObj then break end
    coroutine.step()
  end
  local ui = bubble.UIRootObj
  check("the word bubble made its UI object", ui ~= nil)
  if not ui then return end
  print("ui", ui.name, ui.transform.parent.gameObject.name)
  check("named after its object and kind", ui.name == "Npc_BubbleWord")
  check("under the shared canvas", ui.transform.parent.gameObject.name == "3DGUIRoot")
  local word = ui.transform:Find("Node_Bubble/Image_BG/Text_Word").gameObject:GetComponent("Text")
  check("its speech line shows the text", word.text == "hello")
  bubble:Release3DUI(false)
  coroutine.step()
  check("released at once", bubble.UIRootObj == nil)
end)
