#include "ui/root/tools/ui_message_info_update.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "lua/stack.h"
#include "ui/root/tools/ui_tools.h"

namespace ui {
namespace {
constexpr int kIconTable = 1;  // the Icon kind of the UI picture tables
}  // namespace

void UI_MessageInfo_Update::Awake() {
  transform()->SetLocalScale(engine::Vector3(1.0f));
  // The info icon starts hidden; a picture the script asked for before the
  // toast first became active is not taken back.
  if (m_InfoIconSet) return;
  if (engine::Image* icon = m_ImageIcon.get(this)) icon->gameObject()->SetActive(false);
}

void UI_MessageInfo_Update::SetMessageInfoText(const std::string& text) {
  engine::Animation* ani = m_ani.get(this);
  if (ani) ani->Rewind();
  gameObject()->SetActive(true);
  if (engine::Text* t = m_Text.get(this)) t->set_text(text);
  if (engine::Image* bg = m_Image_BG.get(this)) bg->transform()->SetLocalPosition(engine::Vector3(0.0f));
  if (ani) ani->Play();
}

void UI_MessageInfo_Update::SetIcon(engine::Image* icon, int kind, int id) {
  if (!icon) return;
  if (id < 1) {
    icon->gameObject()->SetActive(false);
    return;
  }
  icon->gameObject()->SetActive(true);
  UITools::SetImageSprite(icon, kind, id);
}

void UI_MessageInfo_Update::SetMessageInfoIcon(int kind, int id) {
  m_InfoIconSet = true;
  SetIcon(m_ImageIcon.get(this), kind, id);
}
// Each picture is tested on its own reference.
void UI_MessageInfo_Update::SetMessageTaskIcon(int kind, int id) { SetIcon(m_ImageTask.get(this), kind, id); }
void UI_MessageInfo_Update::SetMessageHeadIcon(int id) { SetIcon(m_ImageHead.get(this), kIconTable, id); }

bool UI_MessageInfo_Update::AnimationRunning() const {
  engine::Animation* ani = m_ani.get(this);
  if (!ani || !ani->isPlaying()) return false;
  auto clip = ani->clip();
  return clip && clip->length > 0.0f;
}

void UI_MessageInfo_Update::Update() {
  if (!m_ani.get(this) || !gameObject()->activeSelf()) return;
  if (!AnimationRunning()) FinishEvent();
}

void UI_MessageInfo_Update::FinishEvent() {
  switch (m_CompleteType) {
    case CompleteEventTypeEnum::Destory:
      engine::Object::Destroy(gameObject());  // gone at the end of the frame
      break;
    case CompleteEventTypeEnum::Hide:
      gameObject()->SetActive(false);
      break;
    case CompleteEventTypeEnum::None:
      break;
  }
  // Called in place (no copy, so a toast that ends on every frame allocates
  // nothing): the function is on the script stack before it runs, so it may
  // replace itself through SetCompleteFunc.
  if (m_CompleteFunc) m_CompleteFunc.Invoke<void>();
}

void UI_MessageInfo_Update::CopyFrom(const engine::Component& other) {
  engine::Behaviour::CopyFrom(other);
  const auto* o = dynamic_cast<const UI_MessageInfo_Update*>(&other);
  if (!o) return;
  m_Image_BG.CopyFrom(o->m_Image_BG, o);
  m_Text.CopyFrom(o->m_Text, o);
  m_ani.CopyFrom(o->m_ani, o);
  m_ImageIcon.CopyFrom(o->m_ImageIcon, o);
  m_ImageTask.CopyFrom(o->m_ImageTask, o);
  m_ImageHead.CopyFrom(o->m_ImageHead, o);
  m_Button.CopyFrom(o->m_Button, o);
  m_CompleteType = o->m_CompleteType;
}

}  // namespace ui
