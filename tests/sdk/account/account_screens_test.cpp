// The publisher account screens played through their templates against the
// development publisher server over HTTPS: the sign-in screen's table
// (accepted, wrong password, refused, a server error, a stall past the
// time-out), the guest account from offer to sign-in, the sign-up, the
// e-mail binding, and the captions of both languages. The stored account
// changes only with an accepted sign-in, the password lives in the
// credential store alone and never in a field, a request line or the plain
// preferences.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/resources/durable_writer.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "login/screens/credential_store.h"
#include "lua/state.h"
#include "sdk/account/account_api.h"
#include "sdk/account/account_prefs.h"
#include "sdk/account/bind_email.h"
#include "sdk/account/guest_control.h"
#include "sdk/account/lauange_change.h"
#include "sdk/account/sign_in_control.h"
#include "sdk/publisher/lua_bindings.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/url_encoder.h"
#include "support/publisher_world.h"

namespace {

using devtools::Misbehaviour;
using sdk::AccountPrefs;
using sdk::QNSDKConector;
using sdk::SignInControl;
using test_support::PublisherWorld;

engine::GameObject* SignInScreen() {
  SignInControl* s = SignInControl::Instance();
  return s ? s->gameObject() : nullptr;
}

std::string FieldText(engine::GameObject* root, const std::string& path) {
  engine::GameObject* go = PublisherWorld::At(root, path);
  auto* f = go ? go->GetComponent<engine::InputField>() : nullptr;
  return f ? f->text() : std::string("<none>");
}

std::string LabelText(engine::GameObject* root, const std::string& path) {
  engine::GameObject* go = PublisherWorld::At(root, path);
  auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
  return t ? t->text() : std::string("<none>");
}

bool Logged(const devtools::PublisherServer& s, const std::string& text) {
  for (const auto& l : s.Log())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// No request line carries the password, its digest or the signing key.
void ExpectNoSecretsIn(const devtools::PublisherServer& s, const std::string& password) {
  const std::string digest = sdk::AccountApi::PasswordDigest(password);
  for (const auto& line : s.RequestLines()) {
    EXPECT_EQ(line.find("password"), std::string::npos) << line;
    EXPECT_EQ(line.find(digest), std::string::npos) << line;
    EXPECT_EQ(line.find(sdk::URLEncoder::Encode(digest)), std::string::npos) << line;
    EXPECT_EQ(line.find(test_support::kPublisherAppKey), std::string::npos) << line;
  }
}

// The sign-in screen of a started SDK.
engine::GameObject* OpenSignIn(PublisherWorld& w) {
  w.StartSdk();
  QNSDKConector::Instance()->QNLogin();
  PublisherWorld::Frame();
  PublisherWorld::Frame();
  EXPECT_TRUE(QNSDKConector::UIMasking);
  return SignInScreen();
}

struct SignInRow {
  const char* name;
  std::optional<Misbehaviour> rule;
  const char* password;
  bool accepted;
  const char* warning;  // the warning panel's text at the end
  const char* logged;   // a log line that tells the request has ended
};

class SignInTable : public ::testing::TestWithParam<SignInRow> {};

TEST_P(SignInTable, StoresTheAccountOnlyWhenTheServerAcceptsIt) {
  const SignInRow& row = GetParam();
  PublisherWorld w;
  w.server().AddAccount("alice", "pw1");
  AccountPrefs::StoreAccount("bob", "bob-secret");
  AccountPrefs::SetSignedIn(0);
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> results;
  QNSDKConector::loginResultEvent.AddListener(
      [&](const std::string& id, const std::string& token) { results.push_back(id + "|" + token); });
  if (row.rule) w.server().SetRule("/user/signin", *row.rule);

  engine::LogCapture log;
  PublisherWorld::Type(screen, "Panel/UserInput", "alice");
  PublisherWorld::Type(screen, "Panel/PasswordInput", row.password);
  // A stalled request meets its time-out on a clock that the test moves.
  std::optional<engine::ManualClock> clock;
  std::optional<engine::ScopedClock> scoped;
  if (row.rule == Misbehaviour::Stall) {
    const engine::SystemClock system;
    clock.emplace(system.Monotonic(), system.WallMillis(), system.UtcOffsetSeconds());
    scoped.emplace(*clock);
  }
  PublisherWorld::Press(screen, "Panel/LoginBtn");
  auto* sign_in = SignInControl::Instance();
  const bool ended = PublisherWorld::Until([&] {
    if (clock && !w.server().RequestLines().empty() &&
        w.server().RequestLines().back().find("/user/signin") != std::string::npos)
      clock->Advance(1.0);
    if (row.accepted) return AccountPrefs::IsSignInSuccess() == 1;
    if (row.logged) return log.Contains(row.logged);
    return !sign_in->WarningText().empty();
  });
  ASSERT_TRUE(ended) << row.name;
  PublisherWorld::Frame();
  scoped.reset();
  w.server().ReleaseStalls();

  if (row.accepted) {
    EXPECT_EQ(AccountPrefs::User(), "alice");
    EXPECT_EQ(AccountPrefs::Password(), "pw1");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].find('|'), 0u);
    EXPECT_EQ(sdk::QNSDK::Instance()->IsSignInSuccess, 1);
    // The signed-in layout shows the account and a mask, never the password.
    EXPECT_EQ(FieldText(screen, "Panel/UserInput"), "alice");
    EXPECT_EQ(FieldText(screen, "Panel/PasswordInput"), SignInControl::kMask);
    EXPECT_NE(PublisherWorld::At(screen, "Panel/EnterBtn"), nullptr);
  } else {
    EXPECT_EQ(AccountPrefs::User(), "bob");
    EXPECT_EQ(AccountPrefs::Password(), "bob-secret");
    EXPECT_EQ(AccountPrefs::IsSignInSuccess(), 0);
    EXPECT_TRUE(results.empty());
  }
  EXPECT_EQ(sign_in->WarningText(), row.warning);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("Password"));
  ExpectNoSecretsIn(w.server(), row.password);
  for (const auto& l : log.lines()) EXPECT_EQ(l.text.find(row.password), std::string::npos) << l.text;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SignInTable,
    ::testing::Values(SignInRow{"Accepted", std::nullopt, "pw1", true, "", nullptr},
                      SignInRow{"WrongPassword", std::nullopt, "not-it", false, "wrong account or password", nullptr},
                      SignInRow{"Refused", Misbehaviour::Refuse, "pw1", false, "refused on request", nullptr},
                      SignInRow{"ServerError", Misbehaviour::Fail, "pw1", false, "", "status 500"},
                      SignInRow{"StalledPastTheTimeOut", Misbehaviour::Stall, "pw1", false, "",
                                "no reply before the time-out"}),
    [](const ::testing::TestParamInfo<SignInRow>& i) { return std::string(i.param.name); });

// The sign-in screen against the publisher's attempt limit: five wrong
// passwords show the wrong-password warning, the sixth the lock-out the
// server answers (429 with its reason), and while the lock lasts the right
// password is refused too; nothing is stored, and every press is a request
// of its own that the server's replay check takes.
TEST(AccountScreens, TheSignInScreenShowsTheLockOutAfterTooManyWrongPasswords) {
  PublisherWorld w;
  w.server().AddAccount("alice", "pw1");
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  auto* sign_in = SignInControl::Instance();
  engine::LogCapture log;
  auto locked = [&] {
    std::size_t n = 0;
    for (const auto& l : log.lines()) n += l.text == "[SignIn] the server answered with status 429";
    return n;
  };
  // A press, and the frames until the screen has handled its reply (a wrong
  // password's first warning, or the client's line of a refusal's status).
  auto press = [&](const std::string& password, const std::function<bool()>& handled) {
    PublisherWorld::Type(screen, "Panel/UserInput", "alice");
    PublisherWorld::Type(screen, "Panel/PasswordInput", password);
    PublisherWorld::Press(screen, "Panel/LoginBtn");
    EXPECT_TRUE(PublisherWorld::Until(handled));
  };
  for (int i = 0; i < 5; ++i) {
    std::size_t before = 0;
    for (const auto& l : w.server().Log()) before += l.rfind("sign-in of alice refused", 0) == 0;
    press("not-it-" + std::to_string(i), [&] {
      std::size_t n = 0;
      for (const auto& l : w.server().Log()) n += l.rfind("sign-in of alice refused", 0) == 0;
      return n > before && sign_in->WarningText() == "wrong account or password";
    });
  }
  press("not-it-5", [&] { return locked() == 1; });
  EXPECT_EQ(sign_in->WarningText(), "too many wrong passwords: the account is locked for 300 more seconds");
  press("pw1", [&] { return locked() == 2; });
  EXPECT_EQ(sign_in->WarningText().rfind("too many wrong passwords: the account is locked for ", 0), 0u)
      << sign_in->WarningText();
  EXPECT_EQ(AccountPrefs::IsSignInSuccess(), 0);
  EXPECT_FALSE(Logged(w.server(), "(a replay)"));
  EXPECT_FALSE(Logged(w.server(), "sign-in alice"));
}

// Sign in tapped twice before the reply: both requests go, the server
// accepts both, and both replies are in before the screen steps again. The
// later press is the sign-in of record: the login result comes once and the
// earlier reply is not handled. The game heard of the sign-in twice.
TEST(AccountScreens, SignInTappedTwiceSignsInOnce) {
  PublisherWorld w;
  w.server().AddAccount("alice", "pw1");
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> results;
  QNSDKConector::loginResultEvent.AddListener(
      [&](const std::string& id, const std::string& token) { results.push_back(id + "|" + token); });
  const auto signIns = [&] {
    int n = 0;
    for (const auto& l : w.server().Log()) n += l == "sign-in alice";
    return n;
  };
  PublisherWorld::Type(screen, "Panel/UserInput", "alice");
  PublisherWorld::Type(screen, "Panel/PasswordInput", "pw1");
  // A double tap: the second press a few milliseconds after the first, so
  // that its request carries a time stamp of its own.
  PublisherWorld::Press(screen, "Panel/LoginBtn");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  PublisherWorld::Press(screen, "Panel/LoginBtn");
  for (int i = 0; i < 500 && signIns() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(signIns(), 2) << ::testing::PrintToString(w.server().Log());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(PublisherWorld::Until([] { return AccountPrefs::IsSignInSuccess() == 1; }));
  for (int i = 0; i < 20; ++i) PublisherWorld::Frame();
  EXPECT_EQ(results.size(), 1u) << ::testing::PrintToString(results);
  EXPECT_EQ(AccountPrefs::User(), "alice");
  EXPECT_EQ(AccountPrefs::Password(), "pw1");
  EXPECT_EQ(SignInControl::Instance()->WarningText(), "");
}

// The screen is the sign-in screen of record from its creation, before
// its first frame.
TEST(AccountScreens, TheSignInScreenIsTheInstanceAsSoonAsItIsCreated) {
  PublisherWorld w;
  w.StartSdk();
  QNSDKConector::Instance()->QNLogin();
  ASSERT_NE(QNSDKConector::Instance()->signInPanel(), nullptr);
  EXPECT_EQ(SignInControl::Instance(), QNSDKConector::Instance()->signInPanel());
}

struct ReplyRow {
  const char* name;
  bool signOut;       // the reply answers a sign-out request (else a sign-in)
  int status;
  const char* body;
  const char* until;  // a log line that tells the reply was handled (nullptr: the login result)
  int signedIn;       // "IsSignInSuccess" at the end
  const char* result; // "id|token" of the login result, or nullptr for none
  const char* user;   // the stored account at the end
  const char* label;  // the warning label's text
  bool panelShown;
  bool emailBound;    // isEmailBind at the end (true before the reply)
};

class SignInReplies : public ::testing::TestWithParam<ReplyRow> {};

// What a warning says of a refusal that gives no reason (English screens).
constexpr const char* kNoReason = "The server refused the request without saying why. Please try again.";

// A reply counts only when it arrived as one and answers the request that
// was sent: a sign-in reply with an error status, or one that answers the
// other request, is an "Error" and changes nothing stored. An accepted
// sign-in raises the login result before the flags are written.
TEST_P(SignInReplies, OnlyAnArrivedReplyToItsOwnRequestCounts) {
  const ReplyRow& row = GetParam();
  PublisherWorld w;
  w.server().AddAccount("alice", "pw1");
  AccountPrefs::StoreAccount("bob", "bob-secret");
  AccountPrefs::SetSignedIn(0);
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  auto* sign_in = SignInControl::Instance();
  SignInControl::isEmailBind = true;
  std::vector<std::string> results;
  std::vector<int> flagsAtResult;
  QNSDKConector::loginResultEvent.AddListener([&](const std::string& id, const std::string& token) {
    results.push_back(id + "|" + token);
    flagsAtResult.push_back(AccountPrefs::IsSignInSuccess());
    flagsAtResult.push_back(sdk::QNSDK::Instance()->IsSignInSuccess);
  });
  int secondLogins = 0;
  QNSDKConector::secondLoginEvent.AddListener([&] { ++secondLogins; });
  w.server().SetAnswer(row.signOut ? "/user/signout" : "/user/signin", row.status, row.body, 1);

  engine::LogCapture log;
  if (row.signOut) {
    sign_in->SignOutAsync();
  } else {
    PublisherWorld::Type(screen, "Panel/UserInput", "alice");
    PublisherWorld::Type(screen, "Panel/PasswordInput", "pw1");
    PublisherWorld::Press(screen, "Panel/LoginBtn");
  }
  ASSERT_TRUE(PublisherWorld::Until([&] { return row.until ? log.Contains(row.until) : !results.empty(); }))
      << row.name;
  PublisherWorld::Frame();

  EXPECT_EQ(AccountPrefs::IsSignInSuccess(), row.signedIn);
  EXPECT_EQ(sdk::QNSDK::Instance()->IsSignInSuccess, row.signedIn);
  if (row.result) {
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], row.result);
    EXPECT_EQ(flagsAtResult, (std::vector<int>{0, 0}));
  } else {
    EXPECT_TRUE(results.empty());
  }
  EXPECT_EQ(secondLogins, 0);
  EXPECT_EQ(AccountPrefs::User(), row.user);
  EXPECT_EQ(LabelText(screen, "Panel/Worning/Text"), row.label);
  EXPECT_EQ(PublisherWorld::At(screen, "Panel/Worning")->activeSelf(), row.panelShown);
  EXPECT_EQ(log.Contains("the server answered with status 500"), row.status == 500);
  EXPECT_EQ(SignInControl::isEmailBind, row.emailBound);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SignInReplies,
    ::testing::Values(
        ReplyRow{"AnAcceptedSignIn", false, 200,
                 "<User Account=\"alice\" BindEmail=\"False\"><Id> 7 </Id><Token> tk7 </Token></User>", nullptr, 1,
                 "7|tk7", "alice", "", false, false},
        ReplyRow{"ASignInWithAnErrorStatus", false, 500,
                 "<User Account=\"alice\" BindEmail=\"False\"><Id> 7 </Id><Token> tk7 </Token></User>", "status 500",
                 0, nullptr, "bob", "Error", true, true},
        ReplyRow{"ASignInAnsweredLikeASignOut", false, 200, "<User/>", "用户登出，不做绑定邮箱检测。", 0, nullptr,
                 "bob", "Error", true, true},
        ReplyRow{"ASignOutAnsweredLikeASignIn", true, 200,
                 "<User Account=\"x\" BindEmail=\"False\"><Id>9</Id><Token>t9</Token></User>",
                 "用户登出，不做绑定邮箱检测。", 0, nullptr, "bob", "Error", true, true},
        ReplyRow{"AUserWithAnIdAttribute", false, 200, "<User Id=\"3\"/>", "用户登出，不做绑定邮箱检测。", 0, nullptr,
                 "bob", "Error", true, true},
        ReplyRow{"ARefusalWithAnErrorStatus", false, 500, "<Error Message=\"busy\"/>", "status 500", 0, nullptr,
                 "bob", "busy", true, true},
        ReplyRow{"ARefusalWithoutAMessage", false, 200, "<Error/>", "用户登出，不做绑定邮箱检测。", 0, nullptr,
                 "bob", kNoReason, true, true},
        // An account id or token of white space alone names no account.
        ReplyRow{"ASignInWithAnEmptyId", false, 200,
                 "<User Account=\"alice\" BindEmail=\"False\"><Id>  </Id><Token> tk7 </Token></User>",
                 "用户登出，不做绑定邮箱检测。", 0, nullptr, "bob", "Error", true, true},
        ReplyRow{"ASignInWithAnEmptyToken", false, 200,
                 "<User Account=\"alice\" BindEmail=\"False\"><Id>7</Id><Token/></User>",
                 "用户登出，不做绑定邮箱检测。", 0, nullptr, "bob", "Error", true, true}),
    [](const ::testing::TestParamInfo<ReplyRow>& i) { return std::string(i.param.name); });

TEST(AccountScreens, AGuestSignsUpAndInAndIsStoredWithItsPasswordProtected) {
  PublisherWorld w;
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> results;
  QNSDKConector::loginResultEvent.AddListener(
      [&](const std::string& id, const std::string&) { results.push_back(id); });
  PublisherWorld::Press(screen, "Panel/GuestBtn");
  PublisherWorld::Frame();
  engine::GameObject* guest = PublisherWorld::At(screen, "Guest(Clone)");
  ASSERT_NE(guest, nullptr);
  auto* control = guest->GetComponent<sdk::GuestControl>();
  ASSERT_NE(control, nullptr);
  // Continue before the sign-up has been accepted does nothing.
  PublisherWorld::Press(guest, "Panel/GuestContinueBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return control->guestReady() == 1; }));
  const std::string name = control->accountName();
  EXPECT_EQ(FieldText(guest, "Panel/UserInput"), std::string(sdk::GuestControl::kAccountPrefix) + name);
  EXPECT_EQ(FieldText(guest, "Panel/PasswordInput"),
            std::string(sdk::GuestControl::kPasswordPrefix) + SignInControl::kMask);
  EXPECT_FALSE(Logged(w.server(), "sign-in " + name));
  PublisherWorld::Press(guest, "Panel/GuestContinueBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return PublisherWorld::At(screen, "Guest(Clone)") == nullptr; }));

  EXPECT_TRUE(Logged(w.server(), "new account " + name));
  EXPECT_TRUE(Logged(w.server(), "sign-up " + name));
  EXPECT_TRUE(Logged(w.server(), "sign-in " + name));
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(AccountPrefs::User(), name);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("IsSignInSuccess"), 1);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("Password"));
  const std::string password = AccountPrefs::Password();
  EXPECT_FALSE(password.empty());
  // The files as the background writer leaves them.
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  const std::string store = w.tmp().Read("persistent/" + std::string(login::CredentialStore::kStoreFile));
  EXPECT_NE(store.find("Password"), std::string::npos);
  EXPECT_EQ(store.find(password), std::string::npos) << "kept in the clear";
  engine::PlayerPrefs::Save();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  EXPECT_NE(w.tmp().Read("persistent/prefs.json").find("IsSignInSuccess"), std::string::npos);
  EXPECT_EQ(w.tmp().Read("persistent/prefs.json").find(password), std::string::npos);
  ExpectNoSecretsIn(w.server(), password);
}

sdk::GuestControl* OpenGuest(engine::GameObject* screen) {
  PublisherWorld::Press(screen, "Panel/GuestBtn");
  PublisherWorld::Frame();
  engine::GameObject* guest = PublisherWorld::At(screen, "Guest(Clone)");
  return guest ? guest->GetComponent<sdk::GuestControl>() : nullptr;
}

// The guest screen opened from the sign-in screen, once its account is made
// and continue would sign it in (null when a step fails).
sdk::GuestControl* ReadyGuest(engine::GameObject* screen) {
  sdk::GuestControl* control = OpenGuest(screen);
  if (!control || !PublisherWorld::Until([&] { return control->guestReady() == 1; })) return nullptr;
  return control;
}

// Every login result raised from here on, as "id|token".
void RecordLoginResults(std::vector<std::string>& results) {
  QNSDKConector::loginResultEvent.AddListener(
      [&results](const std::string& id, const std::string& token) { results.push_back(id + "|" + token); });
}

// The guest screen reads a reply as the answer to the request it sent: a
// sign-up answered without the account does not make the guest ready, and
// a sign-out answered like a sign-in completes nothing.
TEST(AccountScreens, AGuestReplyCountsOnlyAsTheAnswerToItsOwnRequest) {
  PublisherWorld w;
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> results;
  RecordLoginResults(results);
  w.server().SetAnswer("/user/normalsignup", 200, "<User><Id>5</Id><Token>t5</Token></User>", 1);
  sdk::GuestControl* control = OpenGuest(screen);
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return Logged(w.server(), "/user/normalsignup"); }));
  for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
  EXPECT_EQ(control->guestReady(), 0);

  w.server().SetAnswer("/user/signout", 200, "<User Account=\"someone\"><Id> 8 </Id><Token>tk </Token></User>", 1);
  control->SignOutAsync();
  ASSERT_TRUE(PublisherWorld::Until([&] { return Logged(w.server(), "/user/signout"); }));
  for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
  EXPECT_NE(PublisherWorld::At(screen, "Guest(Clone)"), nullptr);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(sdk::QNSDK::Instance()->IsSignInSuccess, 0);
  EXPECT_EQ(AccountPrefs::IsSignInSuccess(), 0);
}

// With nobody listening for the login result, a completed guest sign-in
// still stores the account, writes the flags and closes the screen.
TEST(AccountScreens, ACompletedGuestSignInWithNobodyListeningStillSignsIn) {
  PublisherWorld w;
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  sdk::GuestControl* control = ReadyGuest(screen);
  ASSERT_NE(control, nullptr);
  const std::string name = control->accountName();
  QNSDKConector::loginResultEvent.Clear();
  SignInControl::isEmailBind = true;
  PublisherWorld::Press(PublisherWorld::At(screen, "Guest(Clone)"), "Panel/GuestContinueBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return PublisherWorld::At(screen, "Guest(Clone)") == nullptr; }));
  EXPECT_TRUE(Logged(w.server(), "sign-in " + name));
  EXPECT_FALSE(SignInControl::isEmailBind);
  EXPECT_EQ(sdk::QNSDK::Instance()->IsSignInSuccess, 1);
  EXPECT_EQ(AccountPrefs::IsSignInSuccess(), 1);
  EXPECT_EQ(AccountPrefs::User(), name);
}

// Continue pressed twice: both sign-in replies are in before the screen
// steps again. The first completes the sign-in and closes the screen; the
// second is never handled, so the login result comes once.
TEST(AccountScreens, TwoGuestSignInRepliesInOneFrameSignInOnce) {
  PublisherWorld w;
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> results;
  RecordLoginResults(results);
  sdk::GuestControl* control = ReadyGuest(screen);
  ASSERT_NE(control, nullptr);
  const std::string name = control->accountName();
  engine::GameObject* guest = PublisherWorld::At(screen, "Guest(Clone)");
  // A double tap: the second press a few milliseconds after the first, so
  // that its request carries a time stamp of its own.
  PublisherWorld::Press(guest, "Panel/GuestContinueBtn");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  PublisherWorld::Press(guest, "Panel/GuestContinueBtn");
  // No frame until the server has answered both and the transfers are over.
  const auto signIns = [&] {
    int n = 0;
    for (const auto& l : w.server().Log()) n += l == "sign-in " + name;
    return n;
  };
  for (int i = 0; i < 500 && signIns() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(signIns(), 2) << ::testing::PrintToString(w.server().Log());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(PublisherWorld::Until([&] { return PublisherWorld::At(screen, "Guest(Clone)") == nullptr; }));
  for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(AccountPrefs::User(), name);
  EXPECT_EQ(AccountPrefs::IsSignInSuccess(), 1);
}

// A guest sign-in answered with an empty account id signs nobody in: the
// screen stays, nothing is stored, and the next continue signs in.
TEST(AccountScreens, AGuestSignInAnsweredWithAnEmptyIdSignsNobodyIn) {
  PublisherWorld w;
  AccountPrefs::StoreAccount("bob", "bob-secret");
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> results;
  RecordLoginResults(results);
  sdk::GuestControl* control = ReadyGuest(screen);
  ASSERT_NE(control, nullptr);
  const std::string name = control->accountName();
  w.server().SetAnswer("/user/signin", 200, "<User Account=\"" + name + "\"><Id> </Id><Token>t1</Token></User>", 1);
  PublisherWorld::Press(PublisherWorld::At(screen, "Guest(Clone)"), "Panel/GuestContinueBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return Logged(w.server(), "/user/signin"); }));
  for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
  EXPECT_NE(PublisherWorld::At(screen, "Guest(Clone)"), nullptr);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(sdk::QNSDK::Instance()->IsSignInSuccess, 0);
  EXPECT_EQ(AccountPrefs::IsSignInSuccess(), 0);
  EXPECT_EQ(AccountPrefs::User(), "bob");

  PublisherWorld::Press(PublisherWorld::At(screen, "Guest(Clone)"), "Panel/GuestContinueBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return PublisherWorld::At(screen, "Guest(Clone)") == nullptr; }));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_NE(results[0].find('|'), 0u);
  EXPECT_EQ(AccountPrefs::User(), name);
}

// A request that cannot go is a warning naming why, on every screen, and
// the guest screen logs a failed transfer's error.
TEST(AccountScreens, EveryScreenSaysWhyARequestCannotGoAndTheGuestLogsItsTransferError) {
  PublisherWorld w;
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  engine::LogCapture log;
  w.server().SetRule("/user/normalsignup", Misbehaviour::Fail, 1);
  sdk::GuestControl* guest = OpenGuest(screen);
  ASSERT_NE(guest, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return log.Contains("[Guest] the server answered with status 500"); }));
  EXPECT_EQ(guest->guestReady(), 0);
  PublisherWorld::Press(PublisherWorld::At(screen, "Guest(Clone)"), "Panel/BackBtn");
  PublisherWorld::Frame();

  sdk::QNSDK::Token.reset();
  const std::size_t sent = w.server().RequestLines().size();
  log.Clear();
  PublisherWorld::Press(screen, "Panel/LoginBtn");
  SignInControl::Instance()->SignOutAsync();
  PublisherWorld::Press(screen, "Panel/RegisterBtn");
  PublisherWorld::Frame();
  PublisherWorld::Press(PublisherWorld::At(screen, "Register(Clone)"), "Panel/SignUpBtn");
  for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
  EXPECT_EQ(w.server().RequestLines().size(), sent);
  int reasons = 0;
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Warning && l.text.find("no request without ") != std::string::npos) ++reasons;
  EXPECT_EQ(reasons, 3);
}

// A refusal with no message, or one of white space alone, still tells the
// player that the request was refused, on the guest and sign-up screens too,
// in the screens' language.
TEST(AccountScreens, ARefusalWithoutAMessageSaysTheServerRefused) {
  PublisherWorld w;
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  w.server().SetAnswer("/user/getNewAccount", 200, "<Error/>", 1);
  sdk::GuestControl* guest = OpenGuest(screen);
  ASSERT_NE(guest, nullptr);
  ASSERT_TRUE(PublisherWorld::Until([&] { return Logged(w.server(), "/user/getNewAccount"); }));
  for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
  EXPECT_EQ(guest->WarningText(), kNoReason);
  PublisherWorld::Press(PublisherWorld::At(screen, "Guest(Clone)"), "Panel/BackBtn");
  PublisherWorld::Frame();

  w.server().SetAnswer("/user/normalsignup", 200, "<Error Message=\"  \"/>", 1);
  PublisherWorld::Press(screen, "Panel/RegisterBtn");
  PublisherWorld::Frame();
  engine::GameObject* reg = PublisherWorld::At(screen, "Register(Clone)");
  ASSERT_NE(reg, nullptr);
  // The sign-up screen switched to Chinese.
  auto* language = reg->GetComponent<sdk::LauangeChange>();
  ASSERT_NE(language, nullptr);
  language->chinese();
  PublisherWorld::Type(reg, "Panel/UserInput", "carol");
  PublisherWorld::Type(reg, "Panel/PasswordInput", "pw");
  PublisherWorld::Frame();
  PublisherWorld::Press(reg, "Panel/SignUpBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return Logged(w.server(), "/user/normalsignup?account=carol"); }));
  for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
  EXPECT_EQ(LabelText(reg, "Panel/Worning/Text"), "服务器拒绝了请求，未说明原因，请重试。");
  EXPECT_TRUE(PublisherWorld::At(reg, "Panel/Worning")->activeSelf());
}

// The publisher refusing to make a guest account with an error status (too
// many accounts asked for, the service down for maintenance) says why in
// its Error, as the other account screens show it: the guest screen shows
// that message and logs the status, and offers no account. An account
// offered with an error status is still not taken. The guest screen showed
// nothing at all: empty fields, no warning, a continue button that did
// nothing.
TEST(AccountScreens, AGuestAccountRefusedWithAnErrorStatusShowsTheRefusal) {
  struct Row {
    const char* name;
    int status;
    const char* body;
    const char* warning;  // what the guest screen shows
  };
  const Row rows[] = {
      {"TooManyRequests", 429, "<Error Message=\"too many guest accounts, try again later\"/>",
       "too many guest accounts, try again later"},
      {"Maintenance", 503, "<Error Message=\"the account service is down for maintenance\"/>",
       "the account service is down for maintenance"},
      {"AccountWithAnErrorStatus", 500, "<User><Account>g1</Account><Password>p1</Password></User>", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PublisherWorld w;
    engine::GameObject* screen = OpenSignIn(w);
    ASSERT_NE(screen, nullptr);
    w.server().SetAnswer("/user/getNewAccount", row.status, row.body, 1);
    engine::LogCapture log;
    sdk::GuestControl* guest = OpenGuest(screen);
    ASSERT_NE(guest, nullptr);
    const std::string logged = "[Guest] the server answered with status " + std::to_string(row.status);
    ASSERT_TRUE(PublisherWorld::Until([&] { return log.Contains(engine::LogType::Warning, logged); }));
    for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
    EXPECT_EQ(guest->WarningText(), row.warning);
    EXPECT_EQ(guest->accountName(), "");
    EXPECT_EQ(guest->guestReady(), 0);
    engine::GameObject* g = PublisherWorld::At(screen, "Guest(Clone)");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(FieldText(g, "Panel/UserInput"), "");
    EXPECT_FALSE(Logged(w.server(), "/user/normalsignup"));
    PublisherWorld::Press(g, "Panel/GuestContinueBtn");
    for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
    EXPECT_FALSE(Logged(w.server(), "/user/signin"));
  }
}

TEST(AccountScreens, LeavingTheGuestScreenKeepsTheStoredAccount) {
  PublisherWorld w;
  AccountPrefs::StoreAccount("bob", "bob-secret");
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  for (const char* button : {"Panel/ExitBtn", "Panel/BackBtn"}) {
    PublisherWorld::Press(screen, "Panel/GuestBtn");
    PublisherWorld::Frame();
    engine::GameObject* guest = PublisherWorld::At(screen, "Guest(Clone)");
    ASSERT_NE(guest, nullptr);
    auto* control = guest->GetComponent<sdk::GuestControl>();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(PublisherWorld::Until([&] { return control->guestReady() == 1; }));
    PublisherWorld::Press(guest, button);
    PublisherWorld::Frame();
    EXPECT_EQ(PublisherWorld::At(screen, "Guest(Clone)"), nullptr) << button;
    EXPECT_EQ(AccountPrefs::User(), "bob") << button;
    EXPECT_EQ(AccountPrefs::Password(), "bob-secret") << button;
  }
}

TEST(AccountScreens, ASignUpIsStoredAndSignedInOnceAcceptedAndARefusalShowsItsMessage) {
  PublisherWorld w;
  w.server().AddAccount("alice", "pw1");
  AccountPrefs::StoreAccount("bob", "bob-secret");
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  PublisherWorld::Press(screen, "Panel/RegisterBtn");
  PublisherWorld::Frame();
  engine::GameObject* reg = PublisherWorld::At(screen, "Register(Clone)");
  ASSERT_NE(reg, nullptr);
  PublisherWorld::Type(reg, "Panel/UserInput", "alice");
  PublisherWorld::Type(reg, "Panel/PasswordInput", "other");
  PublisherWorld::Frame();
  PublisherWorld::Press(reg, "Panel/SignUpBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return LabelText(reg, "Panel/Worning/Text") == "the account exists"; }));
  EXPECT_EQ(AccountPrefs::User(), "bob");

  PublisherWorld::Type(reg, "Panel/UserInput", "carol");
  PublisherWorld::Type(reg, "Panel/PasswordInput", "c a&r=o+l");
  PublisherWorld::Frame();
  PublisherWorld::Press(reg, "Panel/SignUpBtn");
  // The player clears the fields while the request is out: the account
  // made is the request's, and that one signs in.
  PublisherWorld::Type(reg, "Panel/UserInput", "");
  PublisherWorld::Type(reg, "Panel/PasswordInput", "");
  ASSERT_TRUE(PublisherWorld::Until([] { return AccountPrefs::IsSignInSuccess() == 1; }));
  EXPECT_EQ(PublisherWorld::At(screen, "Register(Clone)"), nullptr);
  EXPECT_TRUE(Logged(w.server(), "sign-up carol"));
  EXPECT_TRUE(Logged(w.server(), "sign-in carol"));
  EXPECT_EQ(AccountPrefs::User(), "carol");
  EXPECT_EQ(AccountPrefs::Password(), "c a&r=o+l");
  ExpectNoSecretsIn(w.server(), "c a&r=o+l");
}

// The e-mail binding screen over the sign-in screen of "alice", signed in
// with no address bound.
engine::GameObject* OpenBindEmail(PublisherWorld& w) {
  w.server().AddAccount("alice", "pw1");
  engine::GameObject* screen = OpenSignIn(w);
  if (!screen) return nullptr;
  PublisherWorld::Type(screen, "Panel/UserInput", "alice");
  PublisherWorld::Type(screen, "Panel/PasswordInput", "pw1");
  PublisherWorld::Press(screen, "Panel/LoginBtn");
  EXPECT_TRUE(PublisherWorld::Until([] { return AccountPrefs::IsSignInSuccess() == 1; }));
  PublisherWorld::Frame();
  EXPECT_FALSE(SignInControl::isEmailBind);
  PublisherWorld::Press(screen, "Panel/BindEmailBtn");
  PublisherWorld::Frame();
  return PublisherWorld::At(screen, "BindEmail(Clone)");
}

TEST(AccountScreens, AnEmailIsBoundWithItsCodeAndOnlyTheBindingEntersTheGame) {
  PublisherWorld w;
  w.server().AddAccount("alice", "pw1");
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  int entered = 0;
  QNSDKConector::enterGameEvent.AddListener([&] { ++entered; });
  PublisherWorld::Type(screen, "Panel/UserInput", "alice");
  PublisherWorld::Type(screen, "Panel/PasswordInput", "pw1");
  PublisherWorld::Press(screen, "Panel/LoginBtn");
  ASSERT_TRUE(PublisherWorld::Until([] { return AccountPrefs::IsSignInSuccess() == 1; }));
  PublisherWorld::Frame();
  EXPECT_FALSE(SignInControl::isEmailBind);
  PublisherWorld::Press(screen, "Panel/BindEmailBtn");
  PublisherWorld::Frame();
  engine::GameObject* bind = PublisherWorld::At(screen, "BindEmail(Clone)");
  ASSERT_NE(bind, nullptr);
  auto* control = bind->GetComponent<sdk::BindEmail>();
  ASSERT_NE(control, nullptr);
  const std::string email = "a+b@mail.test";
  PublisherWorld::Type(bind, "Panel/UserEmail", email);
  PublisherWorld::Press(bind, "Panel/GetCodeBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return !control->ReplyText().empty(); }));
  EXPECT_EQ(w.server().MailedCode(email), std::optional<std::string>("424242"));
  PublisherWorld::Frame();
  EXPECT_EQ(entered, 0);
  ASSERT_NE(SignInScreen(), nullptr);

  PublisherWorld::Type(bind, "Panel/CodeInput", "111111");
  PublisherWorld::Press(bind, "Panel/BindEmailBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return control->ReplyText() == sdk::BindEmail::kRefused; }));
  PublisherWorld::Frame();
  // The player reads what the refusal means, not the reply's raw text.
  ASSERT_NE(PublisherWorld::At(bind, "Panel/TextError"), nullptr);
  EXPECT_TRUE(PublisherWorld::At(bind, "Panel/TextError")->activeSelf());
  EXPECT_EQ(LabelText(bind, "Panel/TextError/Text"),
            "The e-mail address could not be bound: check the code and try again.");
  sdk::LauangeChange::lauange = sdk::Lauange::Chinese;
  PublisherWorld::Frame();
  EXPECT_EQ(LabelText(bind, "Panel/TextError/Text"), "邮箱绑定失败，请检查识别码后重试。");
  sdk::LauangeChange::lauange = sdk::Lauange::English;
  EXPECT_EQ(entered, 0);

  PublisherWorld::Type(bind, "Panel/CodeInput", "424242");
  PublisherWorld::Press(bind, "Panel/BindEmailBtn");
  ASSERT_TRUE(PublisherWorld::Until([] { return SignInScreen() == nullptr; }));
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(w.server().EmailOf("alice"), std::optional<std::string>(email));
  EXPECT_FALSE(QNSDKConector::UIMasking);
}

// Only a reply that arrived as one counts: a refusal sent with status 500
// and a failed transfer leave no reply text and show no notice; each logs
// its transfer error, and nothing the player typed reaches the log.
TEST(AccountScreens, TheBindingScreenTakesOnlyRepliesThatArriveAndLogsTheirFailures) {
  PublisherWorld w;
  engine::GameObject* bind = OpenBindEmail(w);
  ASSERT_NE(bind, nullptr);
  auto* control = bind->GetComponent<sdk::BindEmail>();
  ASSERT_NE(control, nullptr);
  const std::string path = "/user/sendIdentiEmail/bindEmailSave";
  const std::string email = "mia@mail.test";
  engine::LogCapture log;
  w.server().SetAnswer(path, 500, sdk::BindEmail::kRefused, 1);
  PublisherWorld::Type(bind, "Panel/UserEmail", email);
  PublisherWorld::Press(bind, "Panel/GetCodeBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return log.Contains("the server answered with status 500"); }));
  PublisherWorld::Frame();
  EXPECT_TRUE(control->ReplyText().empty());
  EXPECT_FALSE(PublisherWorld::At(bind, "Panel/TextError")->activeSelf());

  w.server().SetRule(path, Misbehaviour::Fail, 1);
  PublisherWorld::Type(bind, "Panel/CodeInput", "424242");
  PublisherWorld::Press(bind, "Panel/BindEmailBtn");
  const auto failures = [&] {
    int n = 0;
    for (const auto& l : log.lines()) n += l.text.rfind("[BindEmail] ", 0) == 0;
    return n;
  };
  ASSERT_TRUE(PublisherWorld::Until([&] { return failures() == 2; }));
  PublisherWorld::Frame();
  EXPECT_TRUE(control->ReplyText().empty());
  EXPECT_FALSE(PublisherWorld::At(bind, "Panel/TextError")->activeSelf());
  ASSERT_NE(SignInScreen(), nullptr);
  for (const auto& l : log.lines()) {
    for (const std::string& secret : {email, std::string("424242"), std::string("stu")})
      EXPECT_EQ(l.text.find(secret), std::string::npos) << l.text;
  }
}

// A binding confirmed while the sign-in screen awaits the answer to a
// sign-in (one a script sent) enters the game once that answer is in.
TEST(AccountScreens, ABindingConfirmedWhileASignInIsOutEntersOnceItIsAnswered) {
  PublisherWorld w;
  engine::GameObject* bind = OpenBindEmail(w);
  ASSERT_NE(bind, nullptr);
  auto* control = bind->GetComponent<sdk::BindEmail>();
  ASSERT_NE(control, nullptr);
  int entered = 0;
  QNSDKConector::enterGameEvent.AddListener([&] { ++entered; });
  const auto signIns = [&w] {
    const auto lines = w.server().RequestLines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("/user/signin") != std::string::npos; });
  };
  const auto before = signIns();
  w.server().SetRule("/user/signin", Misbehaviour::Stall, 1);
  SignInControl::Instance()->SignInAsync("alice", "pw1");
  ASSERT_TRUE(SignInControl::Instance()->AnswerAwaited());
  w.server().SetAnswer("/user/sendIdentiEmail/bindEmailSave", 200, sdk::BindEmail::kBound, 1);
  PublisherWorld::Type(bind, "Panel/UserEmail", "a@mail.test");
  PublisherWorld::Type(bind, "Panel/CodeInput", "424242");
  PublisherWorld::Press(bind, "Panel/BindEmailBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return control->ReplyText() == sdk::BindEmail::kBound; }));
  for (int i = 0; i < 5; ++i) PublisherWorld::Frame();
  EXPECT_EQ(entered, 0);
  ASSERT_NE(SignInScreen(), nullptr);
  // Released once the server holds it.
  ASSERT_TRUE(PublisherWorld::Until([&] { return signIns() > before; }));
  w.server().ReleaseStalls();
  ASSERT_TRUE(PublisherWorld::Until([] { return SignInScreen() == nullptr; }));
  EXPECT_EQ(entered, 1);
}

// The account server's texts (an account's id, a guest account's name)
// reach the log on the lines of their own entries: a line break in one
// writes no line that could pass for another entry. The login result and
// the stored account keep the texts as they came, and so does the log line
// of the stored account signed in again.
TEST(AccountScreens, AnAccountReplysTextsWithLineBreaksStayOnTheirLogLines) {
  PublisherWorld w;
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> results;
  RecordLoginResults(results);
  const std::string forged = "&#10;[Error:0][publisher]forged";
  const std::string shown = "\n[Error:0][publisher]forged";
  engine::LogCapture log;
  w.server().SetAnswer("/user/getNewAccount", 200,
                       "<User><Account>guest" + forged + "</Account><Password>gpw</Password></User>", 1);
  w.server().SetAnswer("/user/normalsignup", 200,
                       "<User Account=\"g\"><Id>8" + forged + "</Id><Token>t8</Token></User>", 1);
  w.server().SetAnswer("/user/signin", 200, "<User Account=\"g\"><Id>8" + forged + "</Id><Token>t8</Token></User>",
                       1);
  sdk::GuestControl* guest = ReadyGuest(screen);
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->accountName(), "guest" + shown);
  PublisherWorld::Press(guest->gameObject(), "Panel/GuestContinueBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<std::string>{"8" + shown + "|t8"});
  EXPECT_EQ(AccountPrefs::User(), "guest" + shown);
  // Entered, and asked to sign in again: the stored account is signed out
  // and in again under its name.
  PublisherWorld::Frame();
  PublisherWorld::Press(screen, "Panel/EnterBtn");
  ASSERT_TRUE(PublisherWorld::Until([] { return SignInScreen() == nullptr; }));
  QNSDKConector::Instance()->QNLogin();
  ASSERT_TRUE(PublisherWorld::Until([&] { return log.Contains("signing in again as "); }));
  std::size_t naming = 0;
  for (const auto& line : log.lines()) {
    if (line.text.find("forged") == std::string::npos) continue;
    ++naming;
    EXPECT_EQ(line.text.find_first_of("\r\n"), std::string::npos) << line.text;
  }
  // The guest's name (offered, signed up, signed in again), its id (signed
  // up, signed in) and the login result's id.
  EXPECT_GE(naming, 6u);
  EXPECT_TRUE(log.Contains("userID=8\\n[Error:0][publisher]forged"));
  EXPECT_TRUE(log.Contains("signing in again as guest\\n[Error:0][publisher]forged"));
}

// Bind pressed twice while the confirmation of the first waits for the
// sign-in's answer: the second press finds the code used up and is refused,
// but the address is bound. The player is not told it could not be bound,
// and the game is entered once the answer is in.
TEST(AccountScreens, ARefusalAfterTheConfirmationOfTheBindingDoesNotUndoIt) {
  PublisherWorld w;
  engine::GameObject* bind = OpenBindEmail(w);
  ASSERT_NE(bind, nullptr);
  auto* control = bind->GetComponent<sdk::BindEmail>();
  ASSERT_NE(control, nullptr);
  int entered = 0;
  QNSDKConector::enterGameEvent.AddListener([&] { ++entered; });
  const std::string email = "a@mail.test";
  PublisherWorld::Type(bind, "Panel/UserEmail", email);
  PublisherWorld::Press(bind, "Panel/GetCodeBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return w.server().MailedCode(email).has_value(); }));
  ASSERT_TRUE(PublisherWorld::Until([&] { return !control->ReplyText().empty(); }));
  const auto signIns = [&w] {
    const auto lines = w.server().RequestLines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("/user/signin") != std::string::npos; });
  };
  const auto before = signIns();
  w.server().SetRule("/user/signin", Misbehaviour::Stall, 1);
  SignInControl::Instance()->SignInAsync("alice", "pw1");
  ASSERT_TRUE(SignInControl::Instance()->AnswerAwaited());
  PublisherWorld::Type(bind, "Panel/CodeInput", *w.server().MailedCode(email));
  PublisherWorld::Press(bind, "Panel/BindEmailBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return control->ReplyText() == sdk::BindEmail::kBound; }));
  PublisherWorld::Press(bind, "Panel/BindEmailBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return control->ReplyText() == sdk::BindEmail::kRefused; }));
  for (int i = 0; i < 5; ++i) PublisherWorld::Frame();
  EXPECT_EQ(w.server().EmailOf("alice"), std::optional<std::string>(email));
  EXPECT_FALSE(PublisherWorld::At(bind, "Panel/TextError")->activeSelf());
  EXPECT_EQ(entered, 0);
  ASSERT_TRUE(PublisherWorld::Until([&] { return signIns() > before; }));
  w.server().ReleaseStalls();
  ASSERT_TRUE(PublisherWorld::Until([] { return SignInScreen() == nullptr; }));
  EXPECT_EQ(entered, 1);
}

// Only the binding request's confirmation enters the game: the same reply
// coming back for the code request is no entry.
TEST(AccountScreens, AConfirmationAnsweringTheCodeRequestDoesNotEnterTheGame) {
  PublisherWorld w;
  engine::GameObject* bind = OpenBindEmail(w);
  ASSERT_NE(bind, nullptr);
  auto* control = bind->GetComponent<sdk::BindEmail>();
  ASSERT_NE(control, nullptr);
  int entered = 0;
  QNSDKConector::enterGameEvent.AddListener([&] { ++entered; });
  w.server().SetAnswer("/user/sendIdentiEmail/bindEmailSave", 200, sdk::BindEmail::kBound, 1);
  PublisherWorld::Type(bind, "Panel/UserEmail", "a@mail.test");
  PublisherWorld::Press(bind, "Panel/GetCodeBtn");
  ASSERT_TRUE(PublisherWorld::Until([&] { return control->ReplyText() == sdk::BindEmail::kBound; }));
  for (int i = 0; i < 5; ++i) PublisherWorld::Frame();
  EXPECT_EQ(entered, 0);
  EXPECT_NE(SignInScreen(), nullptr);
}

TEST(AccountScreens, ASignedInAccountIsSignedOutAndInAgainWhenTheSignInOpens) {
  PublisherWorld w;
  w.server().AddAccount("alice", "pw1");
  AccountPrefs::StoreAccount("alice", "pw1");
  AccountPrefs::SetSignedIn(1);
  std::vector<std::string> results;
  w.StartSdk();
  QNSDKConector::loginResultEvent.AddListener(
      [&](const std::string& id, const std::string&) { results.push_back(id); });
  QNSDKConector::Instance()->QNLogin();
  ASSERT_TRUE(PublisherWorld::Until([&] { return results.size() == 1; }));
  EXPECT_TRUE(Logged(w.server(), "sign-out"));
  EXPECT_TRUE(Logged(w.server(), "sign-in alice"));
  EXPECT_EQ(AccountPrefs::IsSignInSuccess(), 1);
  EXPECT_EQ(AccountPrefs::User(), "alice");
}

// A remembered account's screen offers entering the game at once, while its
// sign-out and sign-in are still out on a slow server: entering (or leaving
// by the close button) waits for their answer, and once the account is
// signed in the game is entered with its login result. The game was entered
// with the requests dropped: no login result ever came, the rating requests
// waited for good.
TEST(AccountScreens, EnteringWhileARememberedAccountSignsInWaitsForItsAnswer) {
  devtools::PublisherOptions options = PublisherWorld::Options();
  options.answerDelaySeconds = 0.3;
  PublisherWorld w(options);
  w.server().AddAccount("alice", "pw1");
  AccountPrefs::StoreAccount("alice", "pw1");
  AccountPrefs::SetSignedIn(1);
  w.StartSdk();
  std::vector<std::string> results;
  RecordLoginResults(results);
  int entered = 0;
  QNSDKConector::enterGameEvent.AddListener([&] { ++entered; });
  QNSDKConector::Instance()->QNLogin();
  PublisherWorld::Frame();
  PublisherWorld::Frame();
  engine::GameObject* screen = SignInScreen();
  ASSERT_NE(screen, nullptr);
  engine::LogCapture log;
  for (const char* button : {"Panel/EnterBtn", "Panel/ExitBtn"}) {
    PublisherWorld::Press(screen, button);
    PublisherWorld::Frame();
    EXPECT_EQ(entered, 0) << button;
    ASSERT_NE(SignInScreen(), nullptr) << button;
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "[SignIn] the account server's answer is awaited"));
  ASSERT_TRUE(PublisherWorld::Until([&] { return results.size() == 1; }));
  EXPECT_TRUE(Logged(w.server(), "sign-out"));
  EXPECT_TRUE(Logged(w.server(), "sign-in alice"));
  PublisherWorld::Frame();
  PublisherWorld::Press(screen, "Panel/EnterBtn");
  PublisherWorld::Frame();
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(SignInScreen(), nullptr);
  EXPECT_FALSE(QNSDKConector::UIMasking);
  EXPECT_EQ(results.size(), 1u);
}

// A remembered account whose sign-out the server does not take (a refusal,
// a server error) stays shown as signed in, with its enter button: entering
// then is refused, since nothing has signed the account in this run, and
// switching the account (its sign-out asked again) once the server takes it
// signs it in again, and the game is entered with its login result. The game
// was entered with no login result at all.
TEST(AccountScreens, ARememberedAccountWhoseSignOutFailsEntersOnlyOnceSignedIn) {
  struct Row {
    const char* name;
    std::optional<Misbehaviour> rule;
    const char* body;  // an answer of its own, when no rule
  };
  const Row rows[] = {{"Refused", Misbehaviour::Refuse, nullptr},
                      {"ServerError", Misbehaviour::Fail, nullptr},
                      {"AnswerWithoutAUser", std::nullopt, "<Nobody/>"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PublisherWorld w;
    w.server().AddAccount("alice", "pw1");
    AccountPrefs::StoreAccount("alice", "pw1");
    AccountPrefs::SetSignedIn(1);
    if (row.rule) w.server().SetRule("/user/signout", *row.rule, 1);
    else w.server().SetAnswer("/user/signout", 200, row.body, 1);
    w.StartSdk();
    std::vector<std::string> results;
    RecordLoginResults(results);
    int entered = 0;
    QNSDKConector::enterGameEvent.AddListener([&entered] { ++entered; });
    QNSDKConector::Instance()->QNLogin();
    ASSERT_TRUE(PublisherWorld::Until([] {
      SignInControl* s = SignInControl::Instance();
      return s && !s->AnswerAwaited() && s->gameObject();
    }));
    PublisherWorld::Frame();
    engine::GameObject* screen = SignInScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(AccountPrefs::IsSignInSuccess(), 1);
    engine::LogCapture log;
    for (const char* button : {"Panel/EnterBtn", "Panel/ExitBtn"}) {
      PublisherWorld::Press(screen, button);
      PublisherWorld::Frame();
      EXPECT_EQ(entered, 0) << button;
      ASSERT_NE(SignInScreen(), nullptr) << button;
    }
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "[SignIn] no account is signed in yet"));
    EXPECT_TRUE(results.empty());
    PublisherWorld::Press(screen, "Panel/SwitchBtn");
    ASSERT_TRUE(PublisherWorld::Until([&results] { return results.size() == 1; }));
    EXPECT_TRUE(Logged(w.server(), "sign-in alice"));
    PublisherWorld::Frame();
    PublisherWorld::Press(screen, "Panel/EnterBtn");
    PublisherWorld::Frame();
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(SignInScreen(), nullptr);
    EXPECT_FALSE(QNSDKConector::UIMasking);
  }
}

// A game that goes on as soon as the account is signed in enters from its
// script's login result listener: the account is signed in by then, and the
// game is entered once, with the sign-in screen and its mask gone, whichever
// screen signed the account in. Entered from the login result of the sign-in
// screen (a typed account, a remembered one signed in again), it was refused
// as though no account were signed in, and the screen stayed over the game.
TEST(AccountScreens, AGameEnteredFromItsLoginResultListenerIsEnteredSignedIn) {
  enum class Way { Typed, Remembered, Guest };
  const std::pair<const char*, Way> rows[] = {
      {"TypedAccount", Way::Typed}, {"RememberedAccount", Way::Remembered}, {"Guest", Way::Guest}};
  for (const auto& row : rows) {
    const Way way = row.second;
    SCOPED_TRACE(row.first);
    // The script's state outlives the world, whose events hold its function.
    lua::State script;
    sdk::BindPublisherSdk(script);
    PublisherWorld w;
    w.server().AddAccount("alice", "pw1");
    AccountPrefs::SetSignedIn(way == Way::Remembered ? 1 : 0);
    if (way == Way::Remembered) AccountPrefs::StoreAccount("alice", "pw1");
    w.StartSdk();
    int entered = 0;
    QNSDKConector::enterGameEvent.AddListener([&entered] { ++entered; });
    std::vector<std::string> results;
    RecordLoginResults(results);
    ASSERT_TRUE(script.DoString(
        "QNSDKConector.AddLoginResultListener(function(id, token) SignInControl._Instance:EnterGame() end)"));
    engine::LogCapture log;
    QNSDKConector::Instance()->QNLogin();
    PublisherWorld::Frame();
    PublisherWorld::Frame();
    engine::GameObject* screen = SignInScreen();
    ASSERT_NE(screen, nullptr);
    if (way == Way::Typed) {
      PublisherWorld::Type(screen, "Panel/UserInput", "alice");
      PublisherWorld::Type(screen, "Panel/PasswordInput", "pw1");
      PublisherWorld::Press(screen, "Panel/LoginBtn");
    } else if (way == Way::Guest) {
      sdk::GuestControl* guest = ReadyGuest(screen);
      ASSERT_NE(guest, nullptr);
      PublisherWorld::Press(guest->gameObject(), "Panel/GuestContinueBtn");
    }
    ASSERT_TRUE(PublisherWorld::Until([&results] { return results.size() == 1; }));
    PublisherWorld::Frame();
    PublisherWorld::Frame();
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(SignInScreen(), nullptr);
    EXPECT_FALSE(QNSDKConector::UIMasking);
    EXPECT_TRUE(sdk::QNSDK::AccountSignedIn());
    EXPECT_EQ(AccountPrefs::IsSignInSuccess(), 1);
    EXPECT_FALSE(log.Contains(engine::LogType::Warning, "[SignIn] no account is signed in yet"));
    EXPECT_EQ(results.size(), 1u);
  }
}

// A sign-in asked for again while one is under way (its screen stands; a
// stored account's sign-out and sign-in are out) opens no second screen and
// sends nothing more: the one screen signs the account in once, and once it
// has closed the next sign-in opens a screen again.
TEST(AccountScreens, ASignInAskedForWhileOneIsUnderWayOpensNoSecondScreen) {
  for (const int stored : {0, 1}) {
    SCOPED_TRACE(stored ? "stored account" : "no stored account");
    PublisherWorld w;
    w.server().AddAccount("alice", "pw1");
    AccountPrefs::StoreAccount("alice", "pw1");
    AccountPrefs::SetSignedIn(stored);
    std::vector<std::string> results;
    w.StartSdk();
    QNSDKConector::loginResultEvent.AddListener(
        [&](const std::string& id, const std::string&) { results.push_back(id); });
    engine::GameObject* canvas = engine::GameObject::Find("QNSDKCanvas");
    ASSERT_NE(canvas, nullptr);
    auto screens = [canvas] { return PublisherWorld::ChildrenNamed(canvas, "SignIn(Clone)"); };
    auto logged = [&w](const std::string& text) {
      const auto lines = w.server().Log();
      return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    // Twice in one frame (a double tap), then once more a frame later.
    QNSDKConector::Instance()->QNLogin();
    QNSDKConector::Instance()->QNLogin();
    PublisherWorld::Frame();
    QNSDKConector::Instance()->QNLogin();
    for (int i = 0; i < 3; ++i) PublisherWorld::Frame();
    EXPECT_EQ(screens(), 1);
    EXPECT_TRUE(QNSDKConector::UIMasking);
    engine::GameObject* screen = SignInScreen();
    ASSERT_NE(screen, nullptr);
    if (stored) {
      ASSERT_TRUE(PublisherWorld::Until([&] { return results.size() == 1; }));
      for (int i = 0; i < 30; ++i) PublisherWorld::Frame();
      EXPECT_EQ(results.size(), 1u);
      EXPECT_EQ(logged("sign-out"), 1);
      EXPECT_EQ(logged("sign-in alice"), 1);
    } else {
      EXPECT_EQ(logged("sign-out"), 0);
    }
    EXPECT_EQ(screens(), 1);
    // Closed, the screen goes, and the next sign-in opens one again.
    engine::Object::Destroy(screen);
    PublisherWorld::Frame();
    EXPECT_EQ(screens(), 0);
    QNSDKConector::Instance()->QNLogin();
    for (int i = 0; i < 3; ++i) PublisherWorld::Frame();
    EXPECT_EQ(screens(), 1);
    EXPECT_TRUE(QNSDKConector::UIMasking);
  }
}

// The sign-in screen's template damaged (it loads, with its dimmed
// backdrop, but carries no sign-in control) or gone: that is no screen
// either. It goes as it comes, the input mask is not left set and each
// sign-in asks again, a stored account's too. The screen stood for good
// with nothing to press, the mask set, one more dimmed screen over the game
// with every sign-in.
TEST(AccountScreens, ASignInScreenWithoutItsControlIsClosedAndEachSignInAsksAgain) {
  namespace fs = std::filesystem;
  struct Row {
    const char* name;
    const char* screen;  // the template's text, or nullptr for none
    const char* said;    // the error line
  } rows[] = {
      {"damaged", R"({"name": "SignIn", "rect": true, "components": [{"type": "Image", "color": [0, 0, 0, 0.55]}]})",
       "carries no sign-in control; it is closed"},
      {"gone", nullptr, "no screen template UIPrefab/QNSDK/SignIn"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PublisherWorld w;
    w.server().AddAccount("alice", "pw1");
    AccountPrefs::StoreAccount("alice", "pw1");
    AccountPrefs::SetSignedIn(0);
    const fs::path resources = w.OwnBuiltInResources();
    if (r.screen) w.tmp().Write("data/Resources/UIPrefab/QNSDK/SignIn.prefab.json", r.screen);
    else fs::remove(resources / "UIPrefab/QNSDK/SignIn.prefab.json");
    engine::LogCapture cap;
    ASSERT_NE(w.StartSdk(), nullptr);
    engine::GameObject* canvas = engine::GameObject::Find("QNSDKCanvas");
    ASSERT_NE(canvas, nullptr);
    auto screens = [canvas] { return PublisherWorld::ChildrenNamed(canvas, "SignIn(Clone)"); };
    for (int attempt = 1; attempt <= 3; ++attempt) {
      SCOPED_TRACE(attempt);
      // The last with the account stored as signed in: it signs out and in again.
      if (attempt == 3) AccountPrefs::SetSignedIn(1);
      QNSDKConector::Instance()->QNLogin();
      for (int i = 0; i < 3; ++i) PublisherWorld::Frame();
      EXPECT_EQ(screens(), 0);
      EXPECT_FALSE(QNSDKConector::UIMasking);
      EXPECT_EQ(QNSDKConector::Instance()->signInPanel(), nullptr);
      const auto lines = cap.lines();
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [&](const auto& l) { return l.text.find(r.said) != std::string::npos; }),
                attempt);
    }
    EXPECT_FALSE(Logged(w.server(), "sign-out"));
  }
}

// The screens the sign-in screen opens over itself (the sign-up and the
// guest account) from damaged templates (they load, with their dimmed
// backdrops, but carry no control): no screen either. Each goes as it
// comes, with an error line, and the player's next tap reaches the sign-in
// screen's buttons again. The backdrop stood over the sign-in screen for
// good, with nothing to press or close it: no sign-in could follow.
TEST(AccountScreens, AScreenOverTheSignInWithoutItsControlIsClosedAndTheSignInAnswersAgain) {
  struct Row {
    const char* button;    // the sign-in screen's button that opens it
    const char* file;      // its template
    const char* name;      // its template's name
  } rows[] = {
      {"Panel/RegisterBtn", "Register.prefab.json", "Register"},
      {"Panel/GuestBtn", "Guest.prefab.json", "Guest"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PublisherWorld w;
    AccountPrefs::SetSignedIn(0);
    (void)w.OwnBuiltInResources();
    w.tmp().Write(std::string("data/Resources/UIPrefab/QNSDK/") + r.file,
                  std::string(R"({"name": ")") + r.name +
                      R"(", "rect": true, "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
                         "components": [{"type": "Image", "color": [0, 0, 0, 0.55]}]})");
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine::GameObject* screen = OpenSignIn(w);
    ASSERT_NE(screen, nullptr);
    engine::LogCapture log;
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE(press);
      engine::GameObject* button = PublisherWorld::At(screen, r.button);
      ASSERT_NE(button, nullptr);
      ASSERT_TRUE(engine::Input::InjectTapOn(button)) << "the sign-in screen's button is covered";
      for (int i = 0; i < 3; ++i) PublisherWorld::Frame();
      EXPECT_EQ(PublisherWorld::At(screen, std::string(r.name) + "(Clone)"), nullptr);
      EXPECT_EQ(log.Count(engine::LogType::Error), static_cast<std::size_t>(press));
      EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("UIPrefab/QNSDK/") + r.name));
      EXPECT_TRUE(QNSDKConector::UIMasking) << "the sign-in screen stays, and its mask with it";
    }
  }
}

// The captions of the Part's table, in both languages, as the templates
// carry them.
TEST(AccountScreens, CaptionsFollowTheLanguageSwitch) {
  PublisherWorld w;
  engine::GameObject* screen = OpenSignIn(w);
  ASSERT_NE(screen, nullptr);
  auto* lang = screen->GetComponent<sdk::LauangeChange>();
  ASSERT_NE(lang, nullptr);
  struct Caption {
    const char* path;
    const char* english;
    const char* chinese;
  };
  const Caption rows[] = {
      {"Panel/LoginBtn/Label", "Sign In", "登   录"},
      {"Panel/SwitchBtn/Label", "Switch", "切换账号"},
      {"Panel/RegisterBtn/Label", "Sign Up", "注 册"},
      {"Panel/UserInput/Placeholder", "USERNAME", "用户名/手机号/邮箱"},
      {"Panel/GuestBtn/Label", "Visitor", "游 客"},
      {"Panel/BindHint", "Notice: Your account haven't bound with email. ",
       "游客账号不易保管，建议您注册正式账号或及时绑定账号"},
      {"Panel/ForgetPasswordBtn/Label", "Forget password ?", "忘记密码"},
      {"Panel/EnterText", "Clicking Login means your approval of", "点击登陆意味着您认可"},
  };
  for (const auto& r : rows) EXPECT_EQ(LabelText(screen, r.path), r.english) << r.path;
  EXPECT_EQ(sdk::LauangeChange::lauange, sdk::Lauange::English);
  lang->chinese();
  for (const auto& r : rows) EXPECT_EQ(LabelText(screen, r.path), r.chinese) << r.path;
  EXPECT_EQ(sdk::LauangeChange::lauange, sdk::Lauange::Chinese);
  lang->english();
  for (const auto& r : rows) EXPECT_EQ(LabelText(screen, r.path), r.english) << r.path;
  EXPECT_EQ(sdk::LauangeChange::TextOf("store", sdk::Lauange::Chinese), "应用商店支付");
  EXPECT_EQ(sdk::LauangeChange::TextOf("store", sdk::Lauange::English), "Store");
  EXPECT_EQ(sdk::LauangeChange::TextOf("guide1", sdk::Lauange::Chinese),
            "<color=black>通过点击\"注册\"按钮，同意 </color><color=blue>我们的条款</color>");
}

}  // namespace
