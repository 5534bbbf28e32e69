#pragma once
// The fade overlay: made on first use, it holds the script function that the
// fade calls back when it ends. CloseUI releases that function, closes the
// fade and forgets the instance, so IsExist reads false afterwards.
#include "script/lua/ref.h"

namespace ui {

class UI_FadeInOut_Manager {
 public:
  static bool IsExist();
  static UI_FadeInOut_Manager& GetInst();

  // The script function called when the fade ends (replaces the one before).
  void SetCallback(lua::LuaFunction fn) { callback_ = std::move(fn); }
  const lua::LuaFunction& callback() const { return callback_; }
  void CloseUI();

 private:
  lua::LuaFunction callback_;
};

}  // namespace ui
