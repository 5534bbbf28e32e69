/*
 * Holds one process-wide pointer, null until Set stores one, without owning the object behind it.
 */
#include "ui/tween/ui_root_access.h"

namespace ui {

namespace {
UiRootAccess*& Slot() {
  static UiRootAccess* access = nullptr;
  return access;
}
}  // namespace

UiRootAccess* UiRootAccess::Get() { return Slot(); }
void UiRootAccess::Set(UiRootAccess* access) { Slot() = access; }

}  // namespace ui
