#include "ui/scroll/page_scroll_tool.h"

#include <cmath>
#include <string>

#include "lua/stack.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "ui/text/re_scroll_rect.h"
#include "util/files/friend_chat_tools.h"

namespace ui {

void PageScrollTool::Unhook() {
  if (ReScrollRect* sr = scroller_.get()) {
    sr->OnPointerUp.RemoveListener(upId_);
    sr->OnPointerDown.RemoveListener(downId_);
  }
  upId_ = downId_ = 0;
}

void PageScrollTool::InitPages(std::int32_t count) {
  if (count > kMaxPages) {
    engine::Debug::LogError("[PageScrollTool] " + gameObject()->name() + ": " + std::to_string(count) +
                            " pages asked, more than the " + std::to_string(kMaxPages) + " a pager builds; it builds " +
                            std::to_string(kMaxPages));
    count = kMaxPages;
  }
  Unhook();
  scroller_ = engine::Ref<ReScrollRect>(gameObject()->GetComponent<ReScrollRect>());
  ReScrollRect* sr = scroller_.get();
  if (sr && !scrollbar_) {
    engine::Scrollbar* bar = sr->horizontalScrollbar();
    if (!bar) bar = sr->verticalScrollbar();
    scrollbar_ = engine::Ref<engine::Scrollbar>(bar);
  }
  if (sr) {
    // Added beside whatever other owners put on the drag slots, which keep theirs.
    const engine::Ref<PageScrollTool> self(this);
    upId_ = sr->OnPointerUp.AddListener([self] {
      if (self) self->OnScrollEnd();
    });
    downId_ = sr->OnPointerDown.AddListener([self] {
      if (self) self->OnScrollBegin();
    });
  }
  const std::uint64_t build = ++pagesBuilt_;
  BuildPageRanges(count);
  pageCount_ = count;
  ReaimGlide();
  engine::Transform* parent = bottomParent.get(this);
  if (parent) {
    util::FriendChatTools::DeleteAllChilds(parent->gameObject());
    bottomItems_.clear();
  }
  engine::Transform* prefab = bottomPrefab.get(this);
  if (parent && prefab && count >= 1) {
    for (std::int32_t i = 0; i < count; ++i) {
      engine::GameObject* copy = engine::Object::Instantiate(prefab->gameObject());
      if (!copy) continue;
      copy->transform()->SetParent(parent, true);
      copy->transform()->SetLocalPosition(engine::vec::zero);
      copy->transform()->SetLocalScale(engine::vec::one);
      copy->SetActive(true);
      bottomItems_[i] = engine::Ref<engine::GameObject>(copy);
      if (onInitBottomItemLua.IsAlive()) {
        if (luaSelf_.IsAlive()) onInitBottomItemLua.Invoke(luaSelf_, copy, i);
        else onInitBottomItemLua.Invoke(copy, i);
        // The callback built the pages anew: they and their markers are its.
        if (pagesBuilt_ != build) return;
      }
    }
  }
  if (count >= 1) ShowBottomItems(0);
}

void PageScrollTool::BuildPageRanges(std::int32_t count) {
  pagePositions_.clear();
  pageRanges_.clear();
  if (count <= 0) return;
  const float step = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
  const float half = step * 0.5f;
  for (std::int32_t i = 0; i < count; ++i) {
    const float p = static_cast<float>(i) * step;
    ActiveValue band;
    band.minValue = i == 0 ? 0.0f : p - half;
    band.maxValue = i == count - 1 ? 1.0f : p + half;
    pagePositions_.push_back(p);
    pageRanges_.push_back(band);
  }
}

void PageScrollTool::ReaimGlide() {
  if (!isMoving_ || pagePositions_.empty()) return;
  for (const float p : pagePositions_)
    if (p == targetPos_) return;
  // The glide aimed at a page of the old pages that the new ones do not
  // have: it goes on to the page whose band holds where the view stands,
  // as a release there would, or to the nearest page past the ends.
  const engine::Scrollbar* bar = scrollbar_.get();
  const float v = bar ? bar->value() : targetPos_;
  float best = pagePositions_.front();
  for (std::size_t i = 0; i < pageRanges_.size(); ++i) {
    if (pageRanges_[i].minValue < v && v <= pageRanges_[i].maxValue) {
      targetPos_ = pagePositions_[i];
      return;
    }
    if (std::fabs(pagePositions_[i] - v) < std::fabs(best - v)) best = pagePositions_[i];
  }
  targetPos_ = best;
}

void PageScrollTool::ShowBottomItems(std::int32_t page) {
  currentPage_ = page;
  if (bottomItems_.empty() || !OnShowBottomItemLua.IsAlive()) return;
  // The next marker is looked up after each call: a callback may build the
  // pages anew (the markers it was walking are gone then, and the new ones
  // have been told by the build), or show another page meanwhile.
  const std::uint64_t build = pagesBuilt_;
  for (auto it = bottomItems_.begin(); it != bottomItems_.end();) {
    const std::int32_t index = it->first;
    engine::GameObject* marker = it->second.get();
    if (luaSelf_.IsAlive()) OnShowBottomItemLua.Invoke(luaSelf_, marker, index, index == page);
    else OnShowBottomItemLua.Invoke(marker, index, index == page);
    if (pagesBuilt_ != build) return;
    it = bottomItems_.upper_bound(index);
  }
}

void PageScrollTool::FindTargetPage() {
  const engine::Scrollbar* bar = scrollbar_.get();
  if (!bar) return;
  const float v = bar->value();
  for (std::size_t i = 0; i < pageRanges_.size(); ++i) {
    // The first page's band holds the first page's own place, 0, as well:
    // the bar stops there for a release past that end of the track.
    const bool past = i == 0 ? pageRanges_[i].minValue <= v : pageRanges_[i].minValue < v;
    if (past && v <= pageRanges_[i].maxValue) {
      targetPos_ = pagePositions_[i];
      return;
    }
  }
}

void PageScrollTool::OnScrollBegin() { isMoving_ = false; }

void PageScrollTool::OnScrollEnd() {
  FindTargetPage();
  StartGlide();
  smoothSpeed_ = 0.0f;
}

void PageScrollTool::StartGlide() {
  isMoving_ = true;
  // The glide alone moves the view: what speed the drag left in the scroll
  // rectangle would carry it past the page.
  if (ReScrollRect* sr = scroller_.get()) sr->StopMovement();
}

void PageScrollTool::EndOnTarget() {
  for (std::size_t i = 0; i < pagePositions_.size(); ++i) {
    if (pagePositions_[i] == targetPos_) {
      if (static_cast<std::int32_t>(i) != currentPage_) ShowBottomItems(static_cast<std::int32_t>(i));
      return;
    }
  }
}

void PageScrollTool::Update() {
  if (!isMoving_) return;
  engine::Scrollbar* bar = scrollbar_.get();
  if (!bar) return;
  const float v = bar->value();
  if (std::fabs(v - targetPos_) < 0.01f) {
    bar->set_value(targetPos_);
    isMoving_ = false;
    // A glide that begins within reach of its page (a release on the page,
    // or past the first page's end, where the bar stops on it) takes no
    // step: its page becomes current all the same, and the markers say so.
    EndOnTarget();
    return;
  }
  // A view that shows all of its content (too few items, or none yet) holds
  // its bar at its end, whatever the glide writes: no glide reaches a page
  // from there, and one would write the bar and tell the markers in every
  // frame for good. It ends here, with the page it aimed at current.
  if (bar->size() >= 1.0f) {
    isMoving_ = false;
    smoothSpeed_ = 0.0f;
    EndOnTarget();
    return;
  }
  bar->set_value(engine::SmoothDamp(v, targetPos_, smoothSpeed_, 0.1f, engine::Time::deltaTime()));
  // A target that is no page (no pages at all) leaves the current page as it is.
  for (std::size_t i = 0; i < pagePositions_.size(); ++i) {
    if (pagePositions_[i] == targetPos_) {
      ShowBottomItems(static_cast<std::int32_t>(i));
      return;
    }
  }
}

void PageScrollTool::OnLeftClick() {
  // Counted wide: a current page a script set at the int's end has no next page.
  const std::int64_t next = static_cast<std::int64_t>(currentPage_) + 1;
  if (currentPage_ < 0 || next >= static_cast<std::int64_t>(pagePositions_.size())) return;
  targetPos_ = pagePositions_[static_cast<std::size_t>(next)];
  StartGlide();
}

void PageScrollTool::OnRightClick() {
  if (currentPage_ <= 0 || currentPage_ >= static_cast<std::int32_t>(pagePositions_.size())) return;
  targetPos_ = pagePositions_[static_cast<std::size_t>(currentPage_ - 1)];
  StartGlide();
}

void PageScrollTool::OnBottomClick(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(pagePositions_.size())) return;
  ShowBottomItems(index);
  targetPos_ = pagePositions_[static_cast<std::size_t>(index)];
  StartGlide();
}

void PageScrollTool::OnDestroy() {
  Unhook();
  onInitBottomItemLua.Release();
  OnShowBottomItemLua.Release();
}

}  // namespace ui
