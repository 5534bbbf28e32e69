#pragma once
// The component on the root of the waiting overlay's panel that reveals the
// overlay after a delay. The overlay makes the root and its touch-catching
// button active at once and asks this component to finish the display:
// once the delay (scaled game time) has passed, the scripts hear
// "OnWaittingPanelVisible" (true) and the background, the button and, unless
// asked not to, the text on the background are shown. Every request starts
// its own reveal; reveals already waiting go on. A reveal ends without
// effect when the panel root becomes inactive or is destroyed before its
// delay has passed: that is how the overlay's hide stops it.
//
// The panel must hold the direct children "Image_BG" and "Button_Recover",
// and "Image/Text" under "Image_BG"; they are looked up at each reveal.
#include "engine/objects/component.h"
#include "engine/core/routine.h"

namespace ui {

class FloatDelayCtrl : public engine::Behaviour {
 public:
  // Starts one reveal routine on this component.
  void StartTimeCounter(float delaySeconds, bool hideLabel);
  // The reveal routine, not yet started.
  engine::Routine TimeDelay(float delaySeconds, bool hideLabel);
};

}  // namespace ui
