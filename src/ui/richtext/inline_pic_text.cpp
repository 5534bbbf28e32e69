#include "ui/richtext/inline_pic_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "assets/asset_bundle_module.h"
#include "engine/core/debug.h"
#include "engine/core/kept_room.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/text/text_layout.h"
#include "ui/richtext/quad_tags.h"
#include "ui/root/ui_manager.h"
#include "util/strings.h"

namespace ui {

namespace {

InlinePicText::PictureRowLookup& RowLookup() {
  static InlinePicText::PictureRowLookup lookup;
  return lookup;
}

std::shared_ptr<const assets::UIABConfigClass> PictureRow(const std::string& name) {
  if (RowLookup()) return RowLookup()(name);
  UIManager* m = UIManager::GetInst();
  return m ? m->GetUIConfig(name) : nullptr;
}

// The size as a number, when all of it reads as one ("30%" does not).
bool ParseSize(const std::string& s, float& out) {
  if (s.empty() || s.back() == '%') return false;
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE) return false;
  out = v;
  return true;
}

}  // namespace

void InlinePicText::SetPictureRowLookup(PictureRowLookup lookup) { RowLookup() = std::move(lookup); }

void InlinePicText::Refresh() const {
  if (processed_ && processedText_ == text()) return;
  // Built into the kept strings: a text that changes (a typewriter's words)
  // reuses their room.
  links::BuildDisplayText(text(), m_DisplayText, m_Hrefs);
  processedText_.assign(text());
  processed_ = true;
  UpdateQuadImages();
  // New link records have no rectangles yet, even when the display text
  // lays out as before: the next mesh request builds them.
  const_cast<InlinePicText*>(this)->engine::Graphic::SetVerticesDirty();
}

InlinePicText::~InlinePicText() {
  engine::KeptRoom<std::string>::Keep(m_DisplayText);
  engine::KeptRoom<std::string>::Keep(processedText_);
  engine::KeptRoom<std::string>::Keep(populateStash_);
}

void InlinePicText::ReserveText(std::size_t bytes) {
  engine::Text::ReserveText(bytes);
  engine::KeptRoom<std::string>::Reserve(m_DisplayText, bytes);
  engine::KeptRoom<std::string>::Reserve(processedText_, bytes);
  engine::KeptRoom<std::string>::Reserve(populateStash_, bytes);
  vertices_.reserve(4 * std::min<std::size_t>(bytes, 1 << 16));
  quadLines_.reserve(std::min<std::size_t>(bytes, 1 << 16));
}

void InlinePicText::SetVerticesDirty() {
  processed_ = false;
  // A copy or a template being built has its text before its children: the
  // pictures are prepared when it is enabled, among the children it came
  // with, not in children of their own made before those arrive.
  if (gameObject()->building()) {
    engine::Graphic::SetVerticesDirty();
    return;
  }
  Refresh();
}

void InlinePicText::OnEnable() {
  engine::Text::OnEnable();
  if (!processed_) Refresh();
}

std::vector<engine::Image*> InlinePicText::quadImages() const {
  std::vector<engine::Image*> out;
  for (const QuadImage& q : m_QuadImages) out.push_back(q.image.get());
  return out;
}

void InlinePicText::UpdateQuadImages() const {
  m_QuadVertexIndices.clear();
  const std::string& shown = m_DisplayText;
  if (shown.find("<quad ") == std::string::npos) {
    for (const QuadImage& q : m_QuadImages) {
      q.state->inUse = false;
      if (engine::Image* img = q.image.get()) img->SetEnabled(false);
    }
    return;
  }
  // Units counted up to `counted`, so that a text of many tags is read once.
  std::int32_t start = 0;
  std::size_t counted = 0, tags = 0;
  std::string unknown;  // the first name no picture table has, new to its image
  for (std::optional<QuadTag> tag = FindQuadTag(shown); tag; tag = FindQuadTag(shown, tag->position + tag->length)) {
    if (++tags > kMaxPictures) continue;  // counted for the error line only
    start += engine::TextLayout::Utf16Length(std::string_view(shown).substr(counted, tag->position - counted));
    counted = tag->position;
    m_QuadVertexIndices.push_back(4 * start + 3);
    std::erase_if(m_QuadImages, [](const QuadImage& q) { return !q.image; });
    if (m_QuadImages.empty())
      for (engine::Image* img : GetComponentsInChildren<engine::Image>(false)) m_QuadImages.push_back(QuadImage{img, {}, {}, std::make_shared<PictureState>()});
    if (m_QuadImages.size() < m_QuadVertexIndices.size()) {
      engine::GameObject* go = engine::GameObject::Create("Image", true);
      engine::Image* img = go->AddComponent<engine::Image>();
      go->SetLayer(gameObject()->layer());
      if (engine::RectTransform* rt = go->rectTransform(); rt && rectTransform()) {
        rt->SetParent(rectTransform(), false);
        rt->SetLocalPosition(engine::Vector3(0.0f));
        rt->SetLocalRotation(engine::kIdentity);
        rt->SetLocalScale(engine::Vector3(1.0f));
      }
      m_QuadImages.push_back(QuadImage{img, {}, {}, std::make_shared<PictureState>()});
    }
    const std::size_t slot = m_QuadVertexIndices.size() - 1;
    engine::Image* img = m_QuadImages[slot].image.get();
    PictureState& state = *m_QuadImages[slot].state;
    state.inUse = true;
    // Trimmed once: the name compared is the name asked for, so an
    // unchanged tag is not loaded again at every dirty marking.
    const std::string name(util::Trim(tag->name));
    if (!RequestPicture(slot, name) && unknown.empty()) unknown = name;  // newly met
    // As large as the room the layout gives the tag: a size the text states
    // (a server's notice) is held at the most a picture's room is high, or
    // the picture would be drawn over what follows it.
    float size = 0.0f;
    if (ParseSize(std::string(tag->size), size)) size = std::min(size, engine::TextLayout::kLargestPictureSize);
    else size = static_cast<float>(fontSize);
    if (engine::RectTransform* rt = img->rectTransform()) rt->SetSizeDelta({size, size});
    img->SetEnabled(state.shown());
  }
  if (!unknown.empty())
    engine::Debug::LogWarning("InlinePicText: " + gameObject()->name() + " names a picture no picture table has (\"" +
                              unknown + "\"); its tag shows none");
  if (tags > kMaxPictures)
    engine::Debug::LogError("InlinePicText: " + gameObject()->name() + " has " + std::to_string(tags) +
                            " picture tags, more than the " + std::to_string(kMaxPictures) +
                            " a text shows; the rest show no picture");
  for (std::size_t i = m_QuadVertexIndices.size(); i < m_QuadImages.size(); ++i) {
    m_QuadImages[i].state->inUse = false;
    if (engine::Image* img = m_QuadImages[i].image.get()) img->SetEnabled(false);
  }
}

bool InlinePicText::RequestPicture(std::size_t slot, const std::string& name) const {
  QuadImage& q = m_QuadImages[slot];
  engine::Image* img = q.image.get();
  PictureState& state = *q.state;
  if (img->sprite() && img->sprite()->name() == name) {
    // Shown already. A load still under way for the image is for a name
    // its tag had since: what it brings would replace this picture.
    if (q.requested != name) {
      q.requested = name;
      ++state.ticket;
    }
    state.none = false;
    return true;
  }
  if (q.requested == name) return true;  // asked for already: its answer stands
  const std::shared_ptr<const assets::UIABConfigClass> row = PictureRow(name);
  if (!row) {
    // No row: nothing is loaded, and the image keeps what it shows (the
    // name is looked up again at the next marking); a load under way for
    // an earlier name is dropped. Reported once a name.
    if (!q.requested.empty()) {
      q.requested.clear();
      ++state.ticket;
    }
    state.none = !img->sprite();
    if (q.unknown == name) return true;
    q.unknown = name;
    return false;
  }
  q.unknown.clear();
  assets::AssetBundleModule* module = assets::AssetBundleModule::GetInst();
  if (!module) {
    engine::Debug::LogError("InlinePicText: the bundle module does not exist yet; picture \"" + name + "\" not loaded");
    state.none = !img->sprite();
    return true;
  }
  q.requested = name;
  state.none = false;
  const std::uint64_t ticket = ++state.ticket;
  // The row's own bundle and asset: the table the name was found in, not
  // the icon table's row that happens to share its id.
  module->LoadSprite(
      row->ABName(), row->AssetName(),
      [image = q.image, weak = std::weak_ptr<PictureState>(q.state), ticket](const assets::AssetPtr& a) {
        const std::shared_ptr<PictureState> latest = weak.lock();
        if (!latest || latest->ticket != ticket) return;  // a newer picture was asked for since
        engine::Image* target = image.get();
        if (!target) return;
        std::shared_ptr<engine::Sprite> sprite = std::dynamic_pointer_cast<engine::Sprite>(a);
        // A picture that did not load leaves nothing to draw.
        latest->none = !sprite;
        target->set_sprite(std::move(sprite));
        if (latest->inUse) target->SetEnabled(latest->shown());
      },
      true);
  return true;
}

const void* InlinePicText::MeshSource() const {
  Refresh();
  displayLayout_ = engine::TextLayout::Get(m_DisplayText, generationSettings());
  return displayLayout_.get();
}

void InlinePicText::OnPopulateMesh(engine::VertexHelper& vh) {
  Refresh();
  // The base fills from the stored text: the display text stands in for
  // the fill only (no dirty marking, no change raised).
  // The stored text waits in a kept string (its room reused at every build).
  populateStash_.assign(m_DisplayText);
  SwapStoredText(populateStash_);
  engine::Text::OnPopulateMesh(vh);
  // The line of each quad, from the layout the quads came from.
  quadLines_.clear();
  const engine::TextLayout& laid = layout();
  for (int q = 0; q < vh.currentVertCount() / 4; ++q) quadLines_.push_back(laid.LineOfUnit(q));
  SwapStoredText(populateStash_);
  const int count = vh.currentVertCount();
  engine::UIVertex v;
  // Placed at every build (not only the first after a dirty marking), so a
  // rect or layout change moves the pictures with their quads.
  for (std::size_t i = 0; i < m_QuadVertexIndices.size() && i < m_QuadImages.size(); ++i) {
    const int at = m_QuadVertexIndices[i];
    engine::Image* img = m_QuadImages[i].image.get();
    if (!img) continue;
    // A tag the mesh does not draw (its line cut off by the rect) shows no
    // picture: kept, it would stand where its image stood last, or in the
    // middle of the text, over the lines that are drawn.
    PictureState& state = *m_QuadImages[i].state;
    if (const bool cut = at >= count; cut != state.cut) {
      state.cut = cut;
      if (state.inUse) img->SetEnabled(state.shown());
    }
    if (at >= count) continue;
    engine::UIVertex first, across;
    vh.PopulateUIVertex(first, at - 3);   // the quad's upper left corner
    vh.PopulateUIVertex(across, at - 1);  // and its lower right
    if (engine::RectTransform* rt = img->rectTransform(); rt && img->gameObject() != gameObject())
      CentreOn(*rt, 0.5f * (first.position + across.position));
    const engine::Vector3 q = first.position;
    for (int j = at; j >= at - 2; --j) {
      vh.PopulateUIVertex(v, at);
      v.position = q;
      vh.SetUIVertex(v, j);
    }
  }
  vertices_.clear();
  for (const engine::UIVertex& u : vh.vertices()) vertices_.push_back(u.position);
  links::FillBoxes(m_Hrefs, vertices_, std::span<const std::int32_t>(quadLines_.data(), quadLines_.size()));
}

void InlinePicText::CentreOn(engine::RectTransform& picture, const engine::Vector3& gapCentre) const {
  // Moved by what parts its rect's centre from the gap's, in the world and
  // then in its parent's space: its anchors, pivot, scale and parent (a
  // child of a child the text found) are its own.
  const engine::Vector3 want = transform()->TransformPoint(engine::Vector3(engine::Vector2(gapCentre), 0.0f));
  const engine::Vector3 now = picture.TransformPoint(engine::Vector3(picture.rect().center(), 0.0f));
  const engine::Vector3 pivot = picture.position() + (want - now);
  const engine::Transform* parent = picture.parent();
  const engine::Vector3 local = parent ? parent->InverseTransformPoint(pivot) : pivot;
  picture.SetLocalPosition({local.x, local.y, picture.localPosition().z});
}

const std::string& InlinePicText::displayText() const {
  Refresh();
  return m_DisplayText;
}

const std::vector<HrefInfo>& InlinePicText::hrefs() const {
  // The rectangles are those of the mesh as it is built now.
  const_cast<InlinePicText*>(this)->mesh();
  return m_Hrefs;
}

// The display text as the mesh lays it out (its font, its tags, the room of
// its pictures), at its own size: no best fit, nothing cut off.
engine::TextGeneration InlinePicText::MeasureSettings() const {
  engine::TextGeneration g = generationSettings();
  g.bestFit = false;
  g.truncate = false;
  return g;
}

float InlinePicText::preferredWidth() const {
  Refresh();
  engine::TextGeneration g = MeasureSettings();
  g.wrapWidth = 0.0f;
  return engine::TextLayout::Get(m_DisplayText, g)->preferredWidth();
}

float InlinePicText::preferredHeight() const {
  Refresh();
  return engine::TextLayout::Get(m_DisplayText, MeasureSettings())->preferredHeight();
}

void InlinePicText::OnPointerClick(engine::PointerEventData& e) {
  if (!gameObject()->goingAway()) OpenLinkAt(e);
}

void InlinePicText::OpenLinkAt(engine::PointerEventData& e) {
  engine::RectTransform* rt = rectTransform();
  engine::Vector2 local(0.0f);
  engine::Vector3 world(0.0f);
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, e.position, nullptr, local)) return;
  engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, e.position, nullptr, world);
  for (const HrefInfo& h : hrefs()) {
    for (const engine::Rect& box : h.boxes) {
      if (!box.Contains(local)) continue;
      // Copied: a listener may change the text, which remakes the records.
      const std::string target = h.name;
      const engine::Vector2 hit = box.center();
      const engine::Vector2 own = rt ? rt->rect().center() : engine::Vector2(0.0f);
      if (const std::shared_ptr<HrefClickEvent> ev = m_OnHrefClick) ev->Invoke(target);
      if (m_luaFunction) {
        const HrefScriptCall fn = m_luaFunction;
        fn(target, hit, world, own);
      }
      return;
    }
  }
}

void InlinePicText::CopyFrom(const engine::Component& other) {
  engine::Text::CopyFrom(other);
  const auto& from = static_cast<const InlinePicText&>(other).m_OnHrefClick;
  m_OnHrefClick = from ? NewHrefClickEvent(from.get()) : nullptr;
}

std::shared_ptr<InlinePicText::HrefClickEvent> InlinePicText::NewHrefClickEvent(const HrefClickEvent* from) {
  const engine::detail::ObjectAllocator<HrefClickEvent> room;
  return from ? std::allocate_shared<HrefClickEvent>(room, *from) : std::allocate_shared<HrefClickEvent>(room);
}

}  // namespace ui
