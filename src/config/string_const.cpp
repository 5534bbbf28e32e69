/*
 * Settles the client language and serves the built-in start-up texts in it. A text lookup asks for
 * the current language, which triggers settling while it is still empty: the saved choice, else
 * the device language, is checked against the list packaged with the client, and an unlisted name
 * gives way to the first entry. The result, the list and the source of the saved choice share one
 * process-wide state, while the name read from the preferences has its own cache. Each has its own
 * reset, and the registration at the end runs them together.
 */
#include "config/string_const.h"
#include "config/value.h"

#include <algorithm>

#include "config/json_manager.h"
#include "config/sources.h"
#include "config/typed_prefs.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/strings.h"

namespace config {
namespace {

// An empty now_language means not settled yet, and an empty saved_source means SavedLanguage is
// read. The list is optional so that "never read" differs from a list that was read.
struct State {
  std::string cs_language_type_str;
  std::optional<std::vector<std::string>> cs_language_type_list;
  std::string now_language;
  std::function<std::optional<std::string>()> saved_source;
};

State& S() {
  static State s;
  return s;
}

std::optional<std::string>& SavedCache() {
  static std::optional<std::string> c;
  return c;
}

// The text without a leading UTF-8 byte-order mark and the white space
// around it.
std::string TrimText(std::string_view s) {
  // The mark goes first because it would otherwise shield white space behind it and stick to the
  // first language name, which then matches nothing. A file of mark, "English;Thai" and a line
  // break becomes "English;Thai".
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  return std::string(util::Trim(s));
}


bool Listed(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::string DeviceLanguageName() {
  const std::string& sys = engine::Application::systemLanguage();
  // The device reports "ChineseSimplified" where the tables say "Chinese"; "ChineseTraditional" is
  // already a table key and passes unchanged.
  if (sys == "ChineseSimplified") return "Chinese";
  return sys;
}

}  // namespace

const std::map<std::string, std::map<std::int32_t, std::string>>& StringConst::LanguageDict() {
  // Each language holds the same 25 ids: 101 to 111, 201 to 210 and 301 to 304. A new id must be
  // added to all six, since GetText does not look in another language for a missing id. Braced
  // numbers are placeholders left unfilled here, so a translation may order them freely, as 111
  // puts {1} before {0}. The table is static and constant, so pointers into it stay valid while
  // the program runs.
  static const std::map<std::string, std::map<std::int32_t, std::string>> dict = {
      {"Chinese",
       {
           {101, "客户端版本号不匹配或者找不到渠道号:\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
           {102, "当前无网络，请检查您的网络设置！"},
           {103, "加载服务器列表失败，请重新尝试!"},
           {104, "连接服务器中..."},
           {105, "加载{0}失败，请重新尝试!"},
           {106, "确定"},
           {107, "取消"},
           {108, "不能更新资源,是否重试?"},
           {109, "清除缓存"},
           {110, "是否清除本地缓存??"},
           {111, "存储空间不足：更新还需要 {1} 的空间（{0}），当前可用 {2}，请清理后重试"},
           {201, "更新资源文件..."},
           {202, "更新配置文件({0})"},
           {203, "首次进入游戏需生成本地缓存，将消耗一定时间，请耐心等待..."},
           {204, "获取差异文件列表..."},
           {205, "加载资源中..."},
           {206, "首次进入游戏,资源解压中,此过程不消耗流量,请耐心等待..."},
           {207, "数据加载中..."},
           {208, "加载文件失败,请尝试重新下载客户端!"},
           {209, "Facebook"},
           {210, "其他下载方式"},
           {301, "检测到 {0:0.00}MB 补丁更新\n请在WIFI环境下载!"},
           {302, "强制更新公告"},
           {303, "您的客户端版本太旧了,请更新最新版本!\n当前客户端版本号[{0}],服务器版本号[{1}-{2}]"},
           {304, "前往更新"},
       }},
      {"English",
       {
           {101, "The client version number does not match or the channel number is not found:\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
           {102, "No Internet connection! Please check your network settings."},
           {103, "Failed to load the server list. Please try again!"},
           {104, "Connecting..."},
           {105, "Failed to load {0}. Please try again!"},
           {106, "CONFIRM"},
           {107, "CANCEL"},
           {108, "Can't update, try again please?"},
           {109, "Clear Cache"},
           {110, "Clear local cache or not?"},
           {111, "Not enough storage: the update needs {1} in {0} and {2} is free. Free some space and try again."},
           {201, "Updating resource file..."},
           {202, "Updating configuration file ({0})"},
           {203, "The first time you enter the game you need to generate a local cache, it will take some time, please be patient."},
           {204, "Get the difference file list..."},
           {205, "Loading..."},
           {206, "First time entering game, unzipping files, this process will take a while, please be patient..."},
           {207, "Loading data..."},
           {208, "Loading file failed, please try to download client again."},
           {209, "Facebook"},
           {210, "Other\nDownloads"},
           {301, "{0:0.00}MB file need to be updated\nplease make sure to have WIFI"},
           {302, "Mandatory update notification"},
           {303, "The current version is out of date, please update the newest version.\nCurrent client version [{0}],server version [{1}-{2}]"},
           {304, "UPDATE"},
       }},
      {"ChineseTraditional",
       {
           {101, "用戶端版本號不匹配或者找不到管道號:\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
           {102, "當前無網路，請檢查您的網路設置！"},
           {103, "載入伺服器列表失敗，請重新嘗試!"},
           {104, "連接伺服器中..."},
           {105, "載入{0}失敗，請重新嘗試!"},
           {106, "確定"},
           {107, "取消"},
           {108, "不能更新資源,是否重試?"},
           {109, "清除緩存"},
           {110, "是否清除本地緩存??"},
           {111, "儲存空間不足：更新還需要 {1} 的空間（{0}），目前可用 {2}，請清理後重試"},
           {201, "更新資源檔..."},
           {202, "更新設定檔({0})"},
           {203, "首次進入遊戲需生成本地緩存，將消耗一定時間，請耐心等待..."},
           {204, "獲取差異文件列表..."},
           {205, "載入資源中..."},
           {206, "首次進入遊戲,資源解壓中,此過程不消耗流量,請耐心等待..."},
           {207, "數據載入中..."},
           {208, "載入檔失敗,請嘗試重新下載用戶端!"},
           {209, "Facebook"},
           {210, "其他下載方式"},
           {301, "檢測到 {0:0.00}MB 補丁更新\n請在WIFI環境下載!"},
           {302, "強制更新公告"},
           {303, "您的用戶端版本太舊了,請更新最新版本!\n當前用戶端版本號[{0}],伺服器版本號[{1}-{2}]"},
           {304, "前往更新"},
       }},
      {"Korean",
       {
           {101, "클라이언트 버전 오류:\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
           {102, "네트워크 오류，네트워크를 다시 확인해주세요！"},
           {103, "서버 로딩 실패，다시 시도해주세요!"},
           {104, "서버 연결 중..."},
           {105, "{0} 로딩 실패，다시 시도해주세요!"},
           {106, "확인"},
           {107, "취소"},
           {108, "업데이트 실패,다시 시도하시겠습니까?"},
           {109, "캐시 삭제"},
           {110, "캐시를 삭제하시겠습니까??"},
           {111, "저장 공간이 부족합니다: 업데이트에 {1}이(가) 필요하지만 {0}에 {2}만 남아 있습니다. 공간을 확보한 후 다시 시도해 주세요."},
           {201, "파일 업데이트 중..."},
           {202, "리소스 업데이트 중({0})"},
           {203, "첫 실행 데이터를 내려받고 있습니다，다소 시간이 소요됩니다, 잠시만 기다려주세요..."},
           {204, "리소스 파일 로딩 중..."},
           {205, "리소스 로딩 중..."},
           {206, "리소스를 로딩하고 있습니다, 해당 과정에서 데이터가 소모되지 않습니다!"},
           {207, "데이터 로딩 중..."},
           {208, "파일 로딩 실패,게임을 다시 다운로드해주세요!"},
           {209, "페이스북"},
           {210, "기타 다운로드 방법"},
           {301, " {0:0.00}MB 업데이트 파일이 확인되었습니다.\nWIFI환경에서 이용해주세요!"},
           {302, "업데이트 알림"},
           {303, "현제 버전이 낮아 게임을 이용할 수 없습니다,최신 버전으로 다운로드해주세요!\n클라이언트 버전 [{0}],서버 버전 [{1}-{2}]"},
           {304, "업데이트"},
       }},
      {"German",
       {
           {101, "Die Client-Versionsnummer stimmt nicht überein oder die Kanalnummer wurde nicht gefunden::\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
           {102, "Keine Internetverbindung! Bitte überprüfen Sie Ihre Netzwerkeinstellungen."},
           {103, "Fehler beim laden der Serverliste. Bitte versuchen Sie es erneut!"},
           {104, "Verbinden..."},
           {105, "Laden von {0} fehlgeschlagen. Bitte versuchen Sie es erneut!"},
           {106, "Bestätigen"},
           {107, "Abbrechen"},
           {108, "Update nicht möglich, bitte versuchen Sie erneut"},
           {109, "Cache leeren"},
           {110, "Wollen Sie den lokalen Cache löschen oder nicht?"},
           {111, "Nicht genug Speicherplatz: Das Update braucht {1} in {0}, frei sind {2}. Bitte Speicher freigeben und erneut versuchen."},
           {201, "Ressourcendatei aktualisieren..."},
           {202, "Konfigurationsdatei aktualisieren ({0})"},
           {203, "Wenn Sie das erste Mal das Spiel betreten, benötigen Sie etwas Zeit, um einen lokalen Cache zu erstellen."},
           {204, "Rufen Sie die Liste der Differenzdateien ab..."},
           {205, "Laden..."},
           {206, "Wenn Sie das erste Mal das Spiel betreten und Dateien entpacken, wird dieser Vorgang eine Weile dauern. Bitte haben Sie etwas Geduld..."},
           {207, "Daten laden..."},
           {208, "Laden der Datei fehlgeschlagen. Bitte versuchen Sie erneut, den Client herunterzuladen."},
           {209, "Facebook"},
           {210, "Andere\nDownloads"},
           {301, "{0:0.00} MB-Datei muss aktualisiert werden\nBitte stellen Sie sicher, das Sie WLAN haben"},
           {302, "Obligatorische Update-Benachrichtigung"},
           {303, "Die aktuelle Version ist veraltet. Bitte aktualisieren Sie auf die neueste Version.\nAktuelle Client version [{0}], Server version [{1} - {2}]"},
           {304, "Aktualisieren"},
       }},
      {"Thai",
       {
           {101, "เวอร์ชั่นแอพพลิเคชั่นไม่ตรงหรือไม่พบหมายเลขชาแนล:\n Url[{0}]\nClient.version[{1}],Channel[{2}]"},
           {102, "ไม่พบสัญญาณอินเตอร์เน็ต，กรุณาตรวจสอบการตั้งค่าอินเตอร์เน็ตของท่าน！"},
           {103, "อัพโหลดลิสต์เซิร์ฟเวอร์ล้มเหลว，กรุณาลองใหม่อีกครั้ง!"},
           {104, "กำลังเชื่อมต่อเซิร์ฟเวอร์..."},
           {105, "อัพโหลด{0}ล้มเหลว，กรุณาลองใหม่อีกครั้ง!"},
           {106, "ยืนยัน"},
           {107, "ยกเลิก"},
           {108, "อัพโหลดข้อมูลไม่สำเร็จ,ลองใหม่อีกครั้งหรือไม่?"},
           {109, "เคลียร์แคช"},
           {110, "เคลียร์แคชหรือไม่??"},
           {111, "พื้นที่จัดเก็บไม่เพียงพอ: การอัปเดตต้องใช้พื้นที่ {1} ใน {0} แต่เหลือ {2} กรุณาเพิ่มพื้นที่แล้วลองใหม่อีกครั้ง"},
           {201, "ไฟล์ข้อมูลที่ต้องอัพเดท..."},
           {202, "อัพเดทไฟล์ประกอบ({0})"},
           {203, "ครั้งแรกที่เข้าเกมจะต้องสร้างแคชในตัวเครื่อง，จะใช้เวลาสักครู่，กรุณาอดใจรอ..."},
           {204, "รับรายการไฟล์ที่แตกต่าง..."},
           {205, "กำลังอัพโหลดข้อมูล..."},
           {206, "ครั้งแรกที่เข้าเกม,จะต้องบีบอัดข้อมูล,ขั้นตอนนี้ไม่ใช้อินเตอร์เน็ต,กรุณาอดใจรอ..."},
           {207, "กำลังอัพโหลดข้อมูล..."},
           {208, "อัพเดทข้อมูลล้มเหลว,กรุณาดาวโหลดแอพพลิเคชั่นใหม่อีกครั้ง!"},
           {209, "Facebook"},
           {210, "ช่องทางดาวน์โหลดอื่นๆ"},
           {301, "ทดสอบถึง {0:0.00}MB อัพเดทเพิ่มเติม\nกรุณาดาวน์โหลดภายโดยใช้WIFI!"},
           {302, "อัพเดทประกาศทันที"},
           {303, "เวอร์ชั่นของแอพพลิเคชั่นของท่านเก่าเกินไป,กรุณาอัพเดทเป็นเวอร์ชั่นใหม่!\nเวอร์ชั่นปัจจุบัน[{0}],หมายเลขเซิร์ฟเวอร์[{1}-{2}]"},
           {304, "อัพเดทต่อไป"},
       }},
  };
  return dict;
}

const std::string* StringConst::GetText(std::int32_t id) {
  const auto& dict = LanguageDict();
  auto lang = dict.find(GetNowLanguage());
  if (lang == dict.end()) {
    // The packaged list may offer a language that has no texts here. It then warns on each lookup
    // and stays the current one; only the texts come from the default. An empty name, left when
    // nothing could be settled, takes the same path.
    engine::Debug::LogWarning("找不到语言配置：" + GetNowLanguage() + ",使用默认语言配置:" + Default);
    lang = dict.find(Default);
  }
  // Default must stay a key of the table: this line uses the iterator without testing it again.
  auto text = lang->second.find(id);
  return text == lang->second.end() ? nullptr : &text->second;
}

const std::string& StringConst::GetNowLanguage() {
  // Empty is the only sign of "not settled", so a failed settling that left no name is tried again
  // on the next call, with its error line.
  if (S().now_language.empty()) ReadCSLanguageType();
  // The reference points into the shared state: a later Reset or settling changes what the caller
  // sees, so copy the name to keep it.
  return S().now_language;
}

// Settles from scratch on each call, overwriting the former result. With the list
// "English;Korean", a saved "Korean" stays and a saved "Thai" becomes "English"; with nothing
// saved, a "ChineseSimplified" device gives "Chinese", which is not listed and ends as "English".
void StringConst::ReadCSLanguageType() {
  State& s = S();
  // A registered source replaces SavedLanguage entirely; when it returns none, the preferences are
  // not tried.
  std::optional<std::string> saved = s.saved_source ? s.saved_source() : SavedLanguage::GetSavedLanguageName();
  // None and an empty name are alike from here on: both lead to the device language.
  s.now_language = saved.value_or(std::string());

  auto text = ConfigSources::LoadBuiltinText(CSLanguageTypeFileName);
  if (!text) {
    engine::Debug::LogError("Resources.Load Error : can't find CSLanguageTypeFileName[" + CSLanguageTypeFileName + "]");
    // Without the list the saved name stays unchecked, or the language stays empty; the device
    // language is not consulted, and a list from an earlier settling is left in place.
    return;
  }
  s.cs_language_type_str = TrimText(*text);
  s.cs_language_type_list = util::Split(s.cs_language_type_str, ';');
  const auto& list = *s.cs_language_type_list;

  if (!s.now_language.empty()) {
    // A saved name the build does not offer goes straight to the first entry, without trying the
    // device language.
    if (!Listed(list, s.now_language)) {
      engine::Debug::LogWarning("[StringConst] m_NowLanguage[" + s.now_language +
                                "] can't find in m_CSLanguageTypeList,set m_CSLanguageTypeList[0] to NowLanguage->[" +
                                list.front() + "]");
      s.now_language = list.front();
    }
  } else {
    const std::string device = DeviceLanguageName();
    s.now_language = device;
    if (!Listed(list, device)) {
      s.now_language = list.front();
      engine::Debug::LogWarning("[StringConst] systemLanguage[" + device +
                                "] can't find in m_CSLanguageTypeList,set m_CSLanguageTypeList[0] to NowLanguage->[" +
                                s.now_language + "]");
    }
  }
  engine::Debug::LogWarning("[StringConst]m_CSLanguageTypeStr --> [" + s.cs_language_type_str + "] ,NowLanguage:[" +
                            s.now_language + "]");
}

// Does not settle anything itself; call GetNowLanguage first to have the list read.
const std::optional<std::vector<std::string>>& StringConst::CSLanguageTypeList() { return S().cs_language_type_list; }

// Makes the next GetNowLanguage settle again. The source and the SavedLanguage cache survive, so
// with the default source a preference changed meanwhile is seen only after SavedLanguage::Reset
// as well.
void StringConst::Reset() {
  State& s = S();
  s.now_language.clear();
  s.cs_language_type_str.clear();
  s.cs_language_type_list.reset();
}

// Takes effect at the next settling; a language already settled stays until Reset or
// ReadCSLanguageType.
void StringConst::SetSavedLanguageSource(std::function<std::optional<std::string>()> source) {
  S().saved_source = std::move(source);
}

// A stored JSON text {"LanguageType":"Korean"} gives "Korean", which is then kept until Reset. An
// empty cached name is looked up again, so a choice saved later is still found. Without the key,
// the member or a readable text, the cache is returned as it stood.
std::optional<std::string> SavedLanguage::GetSavedLanguageName() {
  auto& cache = SavedCache();
  if ((!cache || cache->empty()) && TypedPrefs::HasKey("GameSetting")) {
    // A setting that is not the expected JSON text is logged and ignored
    // rather than failing the language settling.
    try {
      // The preference is JSON within JSON: the value must itself be a string, whose content is
      // then parsed as an object. The type error thrown below is caught in this same function.
      const Value stored = TypedPrefs::Get("GameSetting");
      if (!stored.is_string())
        throw ConfigError(ConfigError::Kind::Type, std::string("holds ") + KindName(stored) + ", not a JSON text");
      auto obj = JsonManager::DeserializeObject(stored.get_ref<const std::string&>());
      if (obj) {
        auto it = obj->find("LanguageType");
        // A member of another type clears the cache without a log line, and the caller sees no
        // saved language.
        if (it != obj->end()) cache = it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
      }
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("[SavedLanguage] The preference \"GameSetting\" is unreadable: ") + e.what());
    }
  }
  return cache;
}

void SavedLanguage::Reset() { SavedCache().reset(); }

namespace {
// The language tables, the saved language and its source.
[[maybe_unused]] const engine::ResetRegistration kReset{"config::StringConst", engine::reset_rank::kConfig, [] {
  // All three are needed, because any one left over could carry the old choice into the next
  // settling; passing an empty source also releases whatever the registered one captured.
  StringConst::Reset();
  StringConst::SetSavedLanguageSource({});
  SavedLanguage::Reset();
}};
}  // namespace

}  // namespace config
