#include "engine/resources/json_fault.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Reads the text without building anything and keeps the library's report
// of the first fault.
class FaultFinder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit FaultFinder(std::size_t size) : size_(size) {}
  std::optional<JsonFault> fault;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }

  bool parse_error(std::size_t position, const std::string& lastToken,
                   const nlohmann::detail::exception& ex) override {
    JsonFault f;
    std::string why = ex.what();
    if (const auto close = why.find("] "); why.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
      why.erase(0, close + 2);
    // The library's "number overflow" is raised with the position just past
    // the number, which is then the last token read.
    constexpr int kNumberOverflow = 406;
    if (ex.id == kNumberOverflow && lastToken.size() <= position) {
      f.beyondRange = true;
      f.length = lastToken.size();
      f.offset = position - lastToken.size();
    } else {
      // The other faults count the byte where reading stopped from 1.
      f.offset = position > 0 ? position - 1 : 0;
      f.atEnd = position >= size_;
      // "parse error at line 1, column 6: syntax error ...": the place is
      // the caller's to say, in its own file's terms.
      if (const auto colon = why.find(": "); why.rfind("parse error", 0) == 0 && colon != std::string::npos)
        why.erase(0, colon + 2);
    }
    f.why = std::move(why);
    fault = std::move(f);
    return false;
  }

 private:
  std::size_t size_;
};

}  // namespace

std::optional<JsonFault> FindJsonFault(std::string_view text) {
  FaultFinder finder(text.size());
  if (nlohmann::json::sax_parse(text, &finder)) return std::nullopt;
  return finder.fault;
}

}  // namespace engine
