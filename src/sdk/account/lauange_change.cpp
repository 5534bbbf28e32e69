#include "sdk/account/lauange_change.h"

#include <array>

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"

namespace sdk {

namespace {

struct Caption {
  const char* group;
  const char* english;
  const char* chinese;
};

// The groups in the order they are applied, with their texts.
constexpr std::array<Caption, 26> kCaptions = {{
    {"guide1", "<color=black>Click Register and agree </color><color=blue>Terms of User</color>",
     "<color=black>通过点击\"注册\"按钮，同意 </color><color=blue>我们的条款</color>"},
    {"hint", "Login Success!", "登录成功！"},
    {"enter", "Continue", "进入游戏"},
    {"pay", "Pay", "支   付"},
    {"signIn", "Sign In", "登   录"},
    {"signOut", "Switch", "切换账号"},
    {"signUp", "Sign Up", "注 册"},
    {"userName", "USERNAME", "用户名/手机号/邮箱"},
    {"password", "PASSWORD", "密 码"},
    {"guest", "Visitor", "游 客"},
    {"backSign", "Return", "返 回 登 录"},
    {"guestSign", "Visitor Login", "继续游客登录"},
    {"guestName", "VISITOR USERNAME", "游客账号"},
    {"guestPassword", "VISITOR PASSWORD", "游客密码"},
    {"guestGuide", "Notice: Your account haven't bound with email. ", "游客账号不易保管，建议您注册正式账号或及时绑定账号"},
    {"store", "Store", "应用商店支付"},
    {"other", "Other", "QN支付"},
    {"payGuidePrice", "Need to Pay:", "需要支付："},
    {"payGuide", "Choose a payment method", "请选择一种支付方式"},
    {"forgetPassword", "Forget password ?", "忘记密码"},
    {"enterYourEmail", "Enter Your Email", "输入您的邮箱"},
    {"identifyingCode", "Identifying Code", "识别码"},
    {"getCode", "Get Code", "获取识别码"},
    {"bindAndSignIn", "Bind&SignIn", "绑定&登陆"},
    {"enterText", "Clicking Login means your approval of", "点击登陆意味着您认可"},
    {"teamOfService", "Terms of Service", "服务条款"},
}};

}  // namespace

void LauangeChange::RegisterComponent() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<LauangeChange, engine::ConvertingFields>(
        "LauangeChange", [](auto& f, auto& c) {
          f("_lauange", c._lauange);
          // One visitor loads and saves: the groups are found by name either way.
          auto& self = const_cast<LauangeChange&>(static_cast<const LauangeChange&>(c));
          for (const Caption& cap : kCaptions) f(cap.group, *self.GroupByName(cap.group));
        });
  });
}

const std::vector<std::string>& LauangeChange::GroupNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Caption& c : kCaptions) n.emplace_back(c.group);
    return n;
  }();
  return names;
}

std::string LauangeChange::TextOf(const std::string& group, Lauange language) {
  for (const Caption& c : kCaptions)
    if (group == c.group) return language == Lauange::English ? c.english : c.chinese;
  return {};
}

LauangeChange::Group* LauangeChange::GroupByName(const std::string& name) {
  Group* const all[] = {&guide1, &hint, &enter, &pay, &signIn, &signOut, &signUp, &userName, &password,
                        &guest, &backSign, &guestSign, &guestName, &guestPassword, &guestGuide, &store,
                        &other, &payGuidePrice, &payGuide, &forgetPassword, &enterYourEmail, &identifyingCode,
                        &getCode, &bindAndSignIn, &enterText, &teamOfService};
  for (std::size_t i = 0; i < kCaptions.size(); ++i)
    if (name == kCaptions[i].group) return all[i];
  return nullptr;
}

void LauangeChange::Start() {
  const Lauange configured =
      _lauange == static_cast<std::int32_t>(Lauange::English) ? Lauange::English : Lauange::Chinese;
  lauange = configured;
  Apply(configured);
}

void LauangeChange::english() { Apply(Lauange::English); }
void LauangeChange::chinese() { Apply(Lauange::Chinese); }

void LauangeChange::Apply(Lauange language) {
  lauange = language;
  for (const Caption& cap : kCaptions) {
    const char* text = language == Lauange::English ? cap.english : cap.chinese;
    for (const std::string& path : *GroupByName(cap.group)) {
      engine::Transform* t = path.empty() ? transform() : transform()->Find(path);
      engine::Text* label = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
      if (label) label->AssignText(text);
    }
  }
}

}  // namespace sdk
