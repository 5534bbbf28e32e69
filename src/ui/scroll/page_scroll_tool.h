#pragma once
// A pager over a ReScrollRect whose content is a row (or column) of equal
// pages, working through the value (0..1) of its scrollbar: when a drag
// ends the view glides to the page in whose band the value lies; buttons
// step to the next (OnLeftClick) or previous (OnRightClick) page or jump to
// one; a row of page markers made from a template tells the script which
// page is current. The glide is the engine's critically damped smoothing
// (0.1 s) on scaled time, ending within 0.01 of the page.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/objects/component.h"
#include "engine/ui/ui.h"
#include "lua/ref.h"
#include "ui/text/re_scroll_rect.h"

namespace ui {

class PageScrollTool : public engine::Behaviour {
 public:
  struct ActiveValue {
    float minValue = 0.0f;  // open end
    float maxValue = 0.0f;  // closed end
  };

  engine::UiRef<engine::Transform> bottomParent;  // parent of the markers
  engine::UiRef<engine::Transform> bottomPrefab;  // template of one marker
  lua::LuaFunction onInitBottomItemLua;  // (self?, marker, index)
  lua::LuaFunction OnShowBottomItemLua;  // (self?, marker, index, isCurrent)

  // The most pages a pager builds: far more than a row of pages and their
  // markers ever shows. A count past it is brought to it, with an error line.
  static constexpr std::int32_t kMaxPages = 1000;

  // Builds the pages and their markers anew and shows page 0; the content
  // stays where it is. A glide under way goes on, to a page of the new pages.
  void InitPages(std::int32_t count);
  // The next page (forward), when there is one.
  void OnLeftClick();
  // The previous page (backward), when there is one.
  void OnRightClick();
  void OnBottomClick(std::int32_t index);
  void SetSelectPage(std::int32_t page) { currentPage_ = page; }
  void SetSelf(lua::LuaTable self) { luaSelf_ = std::move(self); }

  // ---- state (tests) ----
  std::int32_t currentPage() const { return currentPage_; }
  std::int32_t pageCount() const { return pageCount_; }
  float targetPos() const { return targetPos_; }
  bool isMoving() const { return isMoving_; }
  const std::vector<float>& pagePositions() const { return pagePositions_; }
  const std::vector<ActiveValue>& pageRanges() const { return pageRanges_; }
  const std::map<std::int32_t, engine::Ref<engine::GameObject>>& bottomItems() const { return bottomItems_; }
  engine::Scrollbar* scrollbar() const { return scrollbar_.get(); }

  void OnScrollBegin();
  void OnScrollEnd();
  void Update() override;
  void OnDestroy() override;

 private:
  void BuildPageRanges(std::int32_t count);
  void ShowBottomItems(std::int32_t page);
  void FindTargetPage();
  void StartGlide();
  // A glide that ends without a step makes its page current and tells the markers.
  void EndOnTarget();
  // A glide under way when the pages are built anew ends on a page of the new pages.
  void ReaimGlide();
  void Unhook();

  engine::Ref<ReScrollRect> scroller_;
  lua::LuaTable luaSelf_;
  float targetPos_ = 0.0f;
  bool isMoving_ = false;
  float smoothSpeed_ = 0.0f;
  engine::Ref<engine::Scrollbar> scrollbar_;
  std::int32_t currentPage_ = 0;
  std::int32_t pageCount_ = 0;
  std::vector<ActiveValue> pageRanges_;  // in page order, one per position
  std::map<std::int32_t, engine::Ref<engine::GameObject>> bottomItems_;
  // Counts the builds of the pages: a marker callback that builds them anew
  // ends the pass over the markers that called it.
  std::uint64_t pagesBuilt_ = 0;
  std::vector<float> pagePositions_;
  engine::ListenerId downId_ = 0, upId_ = 0;
};

}  // namespace ui
