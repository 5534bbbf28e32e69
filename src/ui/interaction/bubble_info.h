#pragma once
// The head-up bubble of a scene character (its name, a word, a title...).
// The component is added to the character's object; when it starts it
// builds its 3D UI once, for the kind it holds then (a later change of kind
// does not rebuild it), under the one shared world-space canvas of the
// bubbles. Every frame the UI stands at the character (or its head mark)
// raised by UIOffset. Whether that canvas shows is decided class-wide, so
// that the UI root can hide or show every bubble at once.
#include <string>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/math/math.h"

namespace ui {

class BubbleInfo : public engine::Behaviour {
 public:
  enum class BubbbleTypeEnum {
    BUBBLE_INFO = 0,
    BUBBLE_PLAYERNAME = 1,
    BUBBLE_WORD = 2,
    BUBBLE_ORBELTTITLE = 3,
    BUBBLE_CUSTOM = 4,
    BUBBLE_DRAWCARD = 5,
    Num = 6
  };

  BubbbleTypeEnum EBubbleType = BubbbleTypeEnum::BUBBLE_INFO;
  engine::Vector3 UIOffset{0.0f};
  bool RotateSameCamera = false;
  float CheckCameraCanViewLength = 0.0f;
  float CheckCameraCanViewBound = 0.0f;

  // Stores both texts and, when the UI exists, shows them at once (an empty
  // text hides its label); otherwise they show when the UI is built.
  void SetText(const std::string& title, const std::string& message);
  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  // true: the UI follows the character's head mark (a descendant named
  // "HeadMark"; the character itself when it has none).
  void SetTransToHeadMarkPos(bool on);
  bool followsHeadMark() const { return headMark_; }
  // Records the show state and applies it to the UI object when it exists.
  void Set3DUIShowState(bool show);
  bool showState() const { return show_; }
  // Destroys the UI object at once, or 1.0 s later when delayed; forgets its
  // parts and takes the bubble off the class-wide table. The component stays.
  void Release3DUI(bool delayed);

  // The built UI (null before Start and after Release3DUI), the kind it was
  // built for, and its two labels.
  engine::GameObject* uiObject() const { return ui_.get(); }
  BubbbleTypeEnum builtType() const { return builtType_; }
  engine::GameObject* titleLabel() const { return titleObj_.get(); }
  engine::GameObject* messageLabel() const { return messageObj_.get(); }

  // Bubbles whose UI is built and not released.
  static int LiveCount();
  // The name of the UI object a kind builds ("Bubble_Word", ...).
  static std::string UIName(BubbbleTypeEnum type);

  // Records whether the shared bubble canvas shows and, when it exists,
  // sets its active state to match.
  static void SetUICanvas3DObjShow(bool show);
  static bool UICanvas3DObjShow();

  // The shared world-space canvas object of the bubbles (null: none yet).
  // Registering it applies the recorded visibility.
  static void SetUICanvas3DObj(engine::GameObject* canvasObj);
  static engine::GameObject* UICanvas3DObj();

  // Forgets the canvas object and shows bubbles again (tests).
  static void ResetForTests();

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void BuildUI();
  void ShowTexts();
  void Place();

  std::string title_;
  std::string message_;
  bool headMark_ = false;
  bool show_ = true;
  bool listed_ = false;
  BubbbleTypeEnum builtType_ = BubbbleTypeEnum::Num;
  engine::Ref<engine::GameObject> ui_;
  engine::Ref<engine::GameObject> titleObj_;
  engine::Ref<engine::GameObject> messageObj_;
  engine::Ref<engine::Transform> follow_;
};

}  // namespace ui
