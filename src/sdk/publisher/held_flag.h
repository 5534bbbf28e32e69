#pragma once
// A flag a routine holds set while it runs: set when the routine's body
// begins, cleared when it lets go (Release) or, at the latest, when its
// frame goes, however the routine ends: its body returns, or it is stopped
// midway (its object taken out of play or destroyed). A routine that never
// begins (refused by an object out of play) sets nothing.
namespace sdk {

class HeldFlag {
 public:
  explicit HeldFlag(bool& flag) : flag_(&flag) { flag = true; }
  ~HeldFlag() { Release(); }
  HeldFlag(const HeldFlag&) = delete;
  HeldFlag& operator=(const HeldFlag&) = delete;

  void Release() {
    if (flag_) *flag_ = false;
    flag_ = nullptr;
  }

 private:
  bool* flag_;
};

}  // namespace sdk
