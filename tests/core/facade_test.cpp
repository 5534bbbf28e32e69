// The facade's manager registry, the command controller and the start-up command.
#include <string>
#include <utility>
#include <vector>

#include "core_fixture.h"
#include "core/base.h"
#include "core/controller.h"
#include "core/input_manager.h"
#include "core/names.h"
#include "core/startup_command.h"
#include "core/thread_manager.h"
#include "core/timer_manager.h"

namespace core::testing {
namespace {

// Stand-ins for the managers of the layers above the core, each recording
// the managers that were registered when it was created.
template <int N>
struct Upper : Manager {
  // Filled during Awake, so its size tells how many managers were registered at that moment. The
  // template number only makes every Upper a type of its own, which lets component and manager
  // lookups tell them apart.
  std::vector<std::string> seenAtAwake;
  void Awake() override { seenAtAwake = AppFacade::Instance().ManagerNames(); }
};

void InstallUpperLayers() {
  ManagerTypes::Install<Upper<1>>(ManagerName::LoginManager);
  ManagerTypes::Install<Upper<2>>(ManagerName::Lua);
  ManagerTypes::Install<Upper<3>>(ManagerName::SceneScheduler);
  ManagerTypes::Install<Upper<4>>(ManagerName::BundleManager);
  ManagerTypes::Install<Upper<5>>(ManagerName::Panel);
  ManagerTypes::Install<Upper<7>>(ManagerName::Resource);
  ManagerTypes::Install<Upper<11>>(ManagerName::AudioMgr);
  ManagerTypes::Install<Upper<12>>(ManagerName::PushMgr);
  ManagerTypes::Install<Upper<13>>(ManagerName::VaskShareManager);
  ManagerTypes::Install<Upper<14>>(ManagerName::DownloadManager);
}

using StartUp = CoreTest;

TEST_F(StartUp, RegistersTheFourteenManagersInOrderOnTheGameManagerObject) {
  engine::GameObject* host = engine::GameObject::Create("GameManager");
  engine::GameObject* gg = engine::GameObject::Create("GlobalGenerator");
  InstallUpperLayers();
  AppFacade::Instance().StartUp();
  auto& f = AppFacade::Instance();
  EXPECT_EQ(f.ManagerNames().size(), 14u);
  // The managers are looked up by name and cast to a component to learn which object carries them.
  // The null check has to be an ASSERT, since the next line dereferences the result.
  for (auto name : ManagerName::StartUpOrder) {
    auto* c = dynamic_cast<engine::Component*>(f.GetManagerObject(name));
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->gameObject(), host) << name;
  }
  EXPECT_NE(f.GetManager<InputManager>("UserInput"), nullptr);
  EXPECT_NE(f.GetManager<TimerManager>("TimeManager"), nullptr);
  EXPECT_NE(f.GetManager<ThreadManager>("ThreadManager"), nullptr);
  EXPECT_NE(gg->GetComponent<AppView>(), nullptr);
  // A later row sees every earlier row registered.
  auto* audio = f.GetManager<Upper<11>>("AudioMgr");
  // Ten names stood in the registry when this manager woke, against fourteen at the end, so the
  // rows after it had not been added yet.
  EXPECT_EQ(audio->seenAtAwake.size(), 10u);
  // The binding is gone: a second StartUp creates nothing.
  EXPECT_FALSE(f.HasCommand("StartUp"));
  f.StartUp();
  EXPECT_EQ(host->GetComponents<GameManager>().size(), 1u);
  // Running the command again by hand finds every key.
  StartUpCommand().Execute(Message("StartUp"));
  // Executing the command directly goes past the controller, so the missing binding cannot stop
  // it. The count stays at one because a key already present gets no second component.
  EXPECT_EQ(host->GetComponents<Upper<2>>().size(), 1u);
}

// The count of four holds only if no types installed by an earlier test remain, so this test leans
// on the fixture's clean-up.
TEST_F(StartUp, WithoutGlobalGeneratorOrUpperLayersTheCoreManagersStillRegister) {
  engine::LogCapture log;
  engine::GameObject::Create("GameManager");
  AppFacade::Instance().StartUp();
  EXPECT_EQ(engine::GameObject::FindObjectOfType<AppView>(), nullptr);
  EXPECT_EQ(AppFacade::Instance().ManagerNames().size(), 4u);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "\"LuaManager\""));
}

using Registry = CoreTest;

// Covers the three outcomes of the generic AddManager: a registered key returns its manager, a
// component already living on another object is adopted, and otherwise a new component is put on
// the GameManager object.
TEST_F(Registry, GenericAddManagerFindsAdoptsOrCreates) {
  engine::GameObject* host = engine::GameObject::Create("GameManager");
  engine::GameObject* elsewhere = engine::GameObject::Create("_ResourceManager");
  auto* existing = elsewhere->AddComponent<Upper<7>>();
  auto& f = AppFacade::Instance();
  auto* adopted = f.AddManager<Upper<7>>("ResourceManager");
  EXPECT_EQ(adopted, existing);
  // Adoption moves the whole object under the GameManager object. The component stays where it was
  // and is not duplicated.
  EXPECT_EQ(elsewhere->transform()->parent(), host->transform());
  EXPECT_EQ(elsewhere->GetComponents<Upper<7>>().size(), 1u);

  auto* a = f.AddManager<Upper<1>>("X");
  EXPECT_EQ(f.AddManager<Upper<1>>("X"), a);
  EXPECT_EQ(host->GetComponents<Upper<1>>().size(), 1u);
  // GetManager separates the two failures: a wrong type throws, an unknown name gives null.
  // FindManager answers null to both.
  EXPECT_THROW(f.GetManager<Upper<2>>("X"), InvalidManagerCast);
  EXPECT_EQ(f.GetManager<Upper<1>>("nobody"), nullptr);
  EXPECT_EQ(f.FindManager<Upper<1>>("X"), a);
  EXPECT_EQ(f.FindManager<Upper<2>>("X"), nullptr);
  EXPECT_EQ(f.FindManager<Upper<1>>("nobody"), nullptr);

  f.AddManager("X", host);  // the first registration stays
  EXPECT_EQ(f.GetManager<Upper<1>>("X"), a);

  // The Ref shows when the component really dies. RemoveManager drops the name at once, but the
  // component lives on until the next frame has run.
  engine::Ref<Upper<1>> ref(a);
  f.RemoveManager("X");
  EXPECT_EQ(f.GetManager<Upper<1>>("X"), nullptr);
  EXPECT_TRUE(ref);
  Frames(1);
  EXPECT_FALSE(ref);
  f.RemoveManager("X");  // nothing
}

TEST_F(Registry, CachedAccessorsLookAgainAfterTheManagerIsDestroyed) {
  engine::GameObject::Create("GameManager");
  auto* user = engine::GameObject::Create("user")->AddComponent<AppView>();
  // This first miss must not be remembered: the same accessor has to find the manager registered
  // two lines further down.
  EXPECT_EQ(user->CachedTimerManager(), nullptr);
  auto& f = AppFacade::Instance();
  auto* t1 = f.AddManager<TimerManager>("TimeManager");
  EXPECT_EQ(user->CachedTimerManager(), t1);
  f.RemoveManager("TimeManager");
  // The old timer manager dies in this frame, so the accessor holds an outdated entry by the time
  // the replacement is added.
  Frames(1);
  auto* t2 = f.AddManager<TimerManager>("TimeManager");
  EXPECT_EQ(user->CachedTimerManager(), t2);
  EXPECT_EQ(&user->CachedFacade(), &f);
}

struct CountingCommand : ControllerCommand {
  // Static because a new command object is created for every message and no instance is left to
  // ask. The value also outlives a test, so a test sets it to zero before sending.
  static int runs;
  void Execute(const IMessage&) override { ++runs; }
};
int CountingCommand::runs = 0;

struct OtherCommand : ControllerCommand {
  static int runs;
  void Execute(const IMessage&) override { ++runs; }
};
int OtherCommand::runs = 0;

struct ListeningView : View {
  std::vector<std::string> got;
  void OnMessage(const IMessage& m) override { got.push_back(m.Name()); }
};

using Commands = CoreTest;

// While a command is bound to a name, views listening for that name hear nothing. Of the three
// Ping messages the first two run the second command, and the third, sent after the removal,
// reaches the view.
TEST_F(Commands, CommandsTakePrecedenceOverViewsAndAreCreatedPerMessage) {
  auto& f = AppFacade::Instance();
  auto* v = engine::GameObject::Create("v")->AddComponent<ListeningView>();
  v->AddViewMessages(v, {"Ping"});
  f.RegisterCommand("Ping", CommandOf<CountingCommand>());
  f.RegisterCommand("Ping", CommandOf<OtherCommand>());  // replaces
  CountingCommand::runs = OtherCommand::runs = 0;
  f.SendMessageCommand("Ping");
  f.SendMessageCommand("Ping");
  EXPECT_EQ(CountingCommand::runs, 0);
  EXPECT_EQ(OtherCommand::runs, 2);
  EXPECT_TRUE(v->got.empty());
  f.RemoveCommand("Ping");
  f.SendMessageCommand("Ping");
  EXPECT_EQ(v->got, std::vector<std::string>{"Ping"});
  f.SendMessageCommand("Nobody");  // no effect
}

TEST_F(Commands, ViewRegistrationKeepsNamesOnceExceptAFirstRepeatedList) {
  auto& c = Controller::Instance();
  auto* v = engine::GameObject::Create("v")->AddComponent<ListeningView>();
  v->AddViewMessages(v, {});
  // An empty list leaves no entry behind for the view.
  EXPECT_FALSE(c.HasViewEntry(v));
  c.RegisterViewCommand(v, {"A", "A"});
  c.RegisterViewCommand(v, {"A", "B"});
  // The first list is stored as given, repeats included; later names are added only if absent. So
  // {A, A} followed by {A, B} gives A, A, B.
  EXPECT_EQ(c.ViewNames(v), (std::vector<std::string>{"A", "A", "B"}));
  c.RemoveViewCommand(v, {"A"});
  // Removing a name takes away one occurrence, so the second A remains.
  EXPECT_EQ(c.ViewNames(v), (std::vector<std::string>{"A", "B"}));
}

// A view that notes each call in a record outside itself, so that a call
// on a destroyed view is seen without touching that view's memory.
struct NotingView : View {
  // Shared by all NotingViews and kept between tests, so a test clears it first. The pointers
  // serve as identities and are never dereferenced.
  static inline std::vector<std::pair<const View*, std::string>> calls;
  void OnMessage(const IMessage& m) override { calls.emplace_back(this, m.Name()); }
};

TEST_F(Commands, ADestroyedViewIsNotCalled) {
  NotingView::calls.clear();
  auto* gone = engine::GameObject::Create("gone")->AddComponent<NotingView>();
  auto* kept = engine::GameObject::Create("kept")->AddComponent<NotingView>();
  gone->AddViewMessages(gone, {"Gone"});
  kept->AddViewMessages(kept, {"Gone"});
  // Destroyed immediately, since no frame runs before the message is sent. The surviving view
  // listens for the same name and proves that the message was still delivered.
  engine::Object::DestroyImmediate(gone->gameObject());
  AppFacade::Instance().SendMessageCommand("Gone");  // must not touch the destroyed view
  const std::vector<std::pair<const View*, std::string>> expected = {{kept, "Gone"}};
  EXPECT_EQ(NotingView::calls, expected);
}

// Needs no engine state, hence a plain TEST. An absent body or type prints as null, while string
// and integer bodies print their value.
TEST(MessageText, NameBodyAndType) {
  EXPECT_EQ(Message("A").ToString(), "Notification Name: A\nBody:null\nType:null");
  EXPECT_EQ(Message("A", std::string("x"), "t").ToString(), "Notification Name: A\nBody:x\nType:t");
  Message m("B", 3);
  m.SetType("k");
  EXPECT_EQ(m.ToString(), "Notification Name: B\nBody:3\nType:k");
}

}  // namespace
}  // namespace core::testing
