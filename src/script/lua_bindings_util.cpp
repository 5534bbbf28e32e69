// The client utilities as the scripts see them: the word filters, text
// folding and Chinese script conversion (Ravok.Util.*, FilterTest.HashFilter,
// with FastFilter, TrieFilter and WordHelper also as globals), the
// expression evaluator, the text-file cache, the chat history store and the
// FTP tool. Texts cross as UTF-8; a mask is the first character of its text.
#include <future>
#include <memory>
#include <stdexcept>

#include "engine/core/engine.h"
#include "script/lua_bindings_parts.h"
#include "util/expr/expression_evaluator.h"
#include "util/files/file_cache_manager.h"
#include "util/files/friend_chat_tools.h"
#include "util/ftp/ftp_tool.h"
#include "util/strings.h"
#include "util/wordfilter/dict.h"
#include "util/wordfilter/fast_filter.h"
#include "util/wordfilter/hash_filter.h"
#include "util/wordfilter/trie_filter.h"
#include "util/wordfilter/word_helper.h"

namespace script::bindings {

namespace {

using util::ToUtf16;
using util::ToUtf8;

// The first character of the mask's text. One from outside the basic plane
// takes two units, and its first alone is no character: every masked place
// would read as U+FFFD, so such a mask is refused.
char16_t Mask(const std::string& mask) {
  const std::u16string m = ToUtf16(mask);
  if (m.empty()) throw std::invalid_argument("the mask is an empty text");
  if (m.front() >= 0xD800 && m.front() <= 0xDFFF)
    throw std::invalid_argument("the mask \"" + mask + "\" is no character of the basic plane");
  return m.front();
}

// One character in, one character out.
std::string PerChar(const std::string& c, char16_t (*f)(char16_t)) {
  const std::u16string s = ToUtf16(c);
  if (s.size() != 1) throw std::invalid_argument("a text of one character is needed, not \"" + c + "\"");
  return ToUtf8(std::u16string(1, f(s[0])));
}

std::vector<std::string> Utf8All(const std::vector<std::u16string>& words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const auto& w : words) out.push_back(ToUtf8(w));
  return out;
}

// The five filter operations of a filter class, over UTF-8 texts.
template <class F, class C>
void FilterOperations(C&& c) {
  c.template Constructor<>()
      .Method("AddKey", [](F& f, const std::string& w) { f.AddKey(ToUtf16(w)); })
      .Method("HasBadWord", [](const F& f, const std::string& t) { return f.HasBadWord(ToUtf16(t)); })
      .Method("FindOne", [](const F& f, const std::string& t) { return ToUtf8(f.FindOne(ToUtf16(t))); })
      .Method("Replace", [](const F& f, const std::string& t, const std::string& m) {
        return ToUtf8(f.Replace(ToUtf16(t), Mask(m)));
      });
}

// Calls the script's function on the main thread, in the first frame after
// the transfer has ended, with (ok, the reply or why it failed) for an
// upload and (ok, the text or why it failed) for a download.
void ReportWhenDone(std::shared_future<util::FTPTool::Result> done, LuaFunction callback, bool content) {
  auto hook = std::make_shared<int>(0);
  *hook = engine::Engine::Get().AddFrameHook(engine::FramePhase::BeforeUpdate, [done, callback, hook, content] {
    if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    engine::Engine::Get().RemoveFrameHook(*hook);
    const util::FTPTool::Result& r = done.get();
    (void)callback.Call(r.ok, content && r.ok ? r.content : r.message);
  });
}

}  // namespace

void BindUtilities(lua::State& s) {
  using util::WordHelper;
  auto fast = s.BindClass<util::FastFilter>("Ravok.Util.FastFilter");
  FilterOperations<util::FastFilter>(fast);
  fast.Method("FindAll", [](const util::FastFilter& f, const std::string& t) { return Utf8All(f.FindAll(ToUtf16(t))); })
      .Property("maxWordLength", &util::FastFilter::maxWordLength);
  auto trie = s.BindClass<util::TrieFilter>("Ravok.Util.TrieFilter");
  FilterOperations<util::TrieFilter>(trie);
  trie.Method("FindAll", [](const util::TrieFilter& f, const std::string& t) { return Utf8All(f.FindAll(ToUtf16(t))); });
  auto hash = s.BindClass<util::FilterTest::HashFilter>("FilterTest.HashFilter");
  FilterOperations<util::FilterTest::HashFilter>(hash);
  hash.Method("FindAll", [](const util::FilterTest::HashFilter& f, const std::string& t) {
    std::vector<std::string> out;
    const std::u16string text = ToUtf16(t);
    for (const auto& w : f.FindAll(text)) out.push_back(ToUtf8(w));
    return out;
  });

  auto text = [](std::u16string (*f)(std::u16string_view)) {
    return [f](const std::string& t) { return ToUtf8(f(ToUtf16(t))); };
  };
  s.BindClass<WordHelper>("Ravok.Util.WordHelper")
      .Static("ToSenseWord", [](const std::string& c) { return PerChar(c, &WordHelper::ToSenseWord); })
      .Static("ToSenseIllegalWords", text(&WordHelper::ToSenseIllegalWords))
      .Static("HasNontext", [](const std::string& t) { return WordHelper::HasNontext(ToUtf16(t)); })
      .Static("RemoveNontext", text(&WordHelper::RemoveNontext))
      .Static("ToSBC", text(&WordHelper::ToSBC))
      .Static("ToDBC", text(&WordHelper::ToDBC))
      .Static("ToTraditionalChinese", text(&WordHelper::ToTraditionalChinese))
      .Static("ToSimplifiedChinese", text(&WordHelper::ToSimplifiedChinese))
      .Static("TransitionToNumberString", text(&WordHelper::TransitionToNumberString));
  s.BindClass<util::Dict>("Ravok.Util.Dict")
      .Static("SimplifiedToTraditional", [](const std::string& c) { return PerChar(c, &util::Dict::SimplifiedToTraditional); })
      .Static("TraditionalToSimplified", [](const std::string& c) { return PerChar(c, &util::Dict::TraditionalToSimplified); })
      .Static("GetFirstPinYin", [](const std::string& c) { return PerChar(c, &util::Dict::GetFirstPinYin); });
  for (const char* name : {"FastFilter", "TrieFilter", "WordHelper"})
    s.SetGlobal(name, s.GetGlobal(std::string("Ravok.Util.") + name));

  using util::ExpressionEvaluator;
  s.BindClass<ExpressionEvaluator>("ExpressionEvaluator")
      .Static("IsExpression", [](const std::string& t) { return ExpressionEvaluator::IsExpression(t); })
      .Static("ToPostfix", [](const std::string& t) { return ExpressionEvaluator::ToPostfix(t); })
      .Static("ApplyOperator", [](double a, double b, const std::string& op) {
        if (op.size() != 1) throw std::invalid_argument("an operator is one character");
        return ExpressionEvaluator::ApplyOperator(a, b, op[0]);
      })
      .Static("Evaluate", [](const std::string& t) { return ExpressionEvaluator::Evaluate(t); });

  using util::FileCacheManager;
  s.BindClass<FileCacheManager>("FileCacheManager")
      .Constructor<>()
      .StaticProperty("Instance", [] { return &FileCacheManager::Instance(); })
      .Method("GetFilePath", &FileCacheManager::GetFilePath)
      .Method("GetContent", &FileCacheManager::GetContent)
      .Method("WriteContent", &FileCacheManager::WriteContent)
      .Method("DeleteFile", &FileCacheManager::DeleteFile)
      .Method("DeleteFolder", &FileCacheManager::DeleteFolder)
      .Method("GetChildFolders", &FileCacheManager::GetChildFolders);

  using util::FriendChatTools;
  s.BindClass<FriendChatTools>("FriendChatTools")
      .Static("GetChatFileName", &FriendChatTools::GetChatFileName)
      .Static("GetListFileName", &FriendChatTools::GetListFileName)
      .Static("GetAllChatFolder", &FriendChatTools::GetAllChatFolder)
      .Static("ReadChatHistory", &FriendChatTools::ReadChatHistory)
      .Static("WriteChatHistory", &FriendChatTools::WriteChatHistory)
      .Static("DeleteFolderByName", &FriendChatTools::DeleteFolderByName)
      .Static("GetGmFilePath", &FriendChatTools::GetGmFilePath)
      .StaticProperty("IsEditor", [] { return FriendChatTools::IsEditor(); })
      .Static("DeleteAllChilds", &FriendChatTools::DeleteAllChilds);

  using util::FTPTool;
  s.BindClass<FTPTool>("FTPTool")
      .Constructor<>()
      .Static("SetUsrPwd", &FTPTool::SetUsrPwd)
      .Static("SetCaFile", &FTPTool::SetCaFile)
      // Transfers run in the background; the optional function hears the
      // outcome (see ReportWhenDone).
      .Static("UploadStr",
              [](const std::string& url, const std::string& t, std::optional<LuaFunction> done) {
                auto f = FTPTool::UploadStr(url, t);
                if (done && *done) ReportWhenDone(std::move(f), std::move(*done), false);
              })
      .Static("Download", [](const std::string& url, std::optional<LuaFunction> done) {
        auto f = FTPTool::Download(url);
        if (done && *done) ReportWhenDone(std::move(f), std::move(*done), true);
      });
}

}  // namespace script::bindings
