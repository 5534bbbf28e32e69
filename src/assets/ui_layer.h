#pragma once
// How the asset layer reaches the UI layer above it: the waiting overlay
// while a script download runs and the message boxes of failed downloads.
// The UI registers its implementation once at start-up. While none is
// registered, nothing is shown, a failed script download is dropped (as a
// Cancel would) and a failed bundle download is logged, so that nothing
// waits on a box that no one shows.
#include <functional>
#include <string>

namespace assets {

class IUiLayer {
 public:
  virtual ~IUiLayer() = default;
  // Shows the waiting overlay while a script download runs.
  virtual void ShowWaiting() = 0;
  // Hides it once the download has its answer (nothing when it is not shown).
  virtual void HideWaiting() = 0;
  // An OK/Cancel box asking whether to try a failed script download again.
  virtual void AskRetry(const std::string& content, std::function<void()> onOk, std::function<void()> onCancel) = 0;
  // A one-button box for a failed bundle download; OK tries again. Asked
  // again while the download stays failed and its box does not stand (see
  // RetryBoxStands): one box must come of it.
  virtual void ShowRetryBox(const std::string& content, std::function<void()> onOk) = 0;
  // Whether the retry box of this text asked for before still stands, on
  // screen or waiting under another box, so that asking again would add
  // nothing. False once it went unanswered (closed, cleared, lost); a layer
  // that cannot tell answers false and is asked again.
  virtual bool RetryBoxStands(const std::string& content) const {
    (void)content;
    return false;
  }
  // Whether a box is on screen for the player to answer (a retry box asked
  // for and not shown waits under it); false when none could be made.
  virtual bool BoxOnScreen() const { return true; }
  // Closes the box on top once its question is answered.
  virtual void CloseMessageBox() = 0;
};

// A question no box can put to the player (no template makes the box) is
// taken as answered with OK after this many seconds of real time: long
// enough that a failure repeating does not ask again at frame pace.
inline constexpr float kUnaskedRetrySeconds = 5.0f;

// The registered UI layer; null while none is.
IUiLayer* UiLayer();
void SetUiLayer(IUiLayer* ui);

}  // namespace assets
