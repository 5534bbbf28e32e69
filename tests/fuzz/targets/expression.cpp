// An arithmetic expression as text, evaluated, against a small reference
// evaluator written here by recursive descent over the same grammar: the
// operands are decimal numbers (digits with at most one point), + and -
// bind loosest, then * / %, then ^ (to the right), brackets group, a
// leading minus reads as 0 - ..., and characters of no expression separate
// tokens, and a step with no finite value refuses the text. Either both
// give the same value or both refuse the text.
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "util/expr/expression_evaluator.h"

namespace {

class Reference {
 public:
  explicit Reference(std::string_view text) {
    std::string t(text);
    if (!t.empty() && t.front() == '-') t.insert(t.begin(), '0');
    for (std::size_t i = 0; i < t.size();) {
      const char c = t[i];
      if (Operand(c)) {
        std::size_t j = i;
        while (j < t.size() && Operand(t[j])) ++j;
        tokens_.push_back(t.substr(i, j - i));
        i = j;
      } else {
        if (std::string_view("+-*/%^()").find(c) != std::string_view::npos) tokens_.emplace_back(1, c);
        ++i;
      }
    }
  }
  // The value; none when the text is no expression or a step of it has no
  // finite value.
  std::optional<double> Value() {
    if (tokens_.empty()) return std::nullopt;
    const auto v = Sum();
    if (!v || at_ != tokens_.size()) return std::nullopt;
    return v;
  }
  // Whether the text nests brackets or powers deeper than the reference
  // follows (its descent would run out of stack); it then has no say.
  bool tooDeep() const { return tooDeep_; }

 private:
  // A step with no finite value (a zero divisor, an overflow) refuses the text.
  static std::optional<double> Finite(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }
  static bool Operand(char c) { return (c >= '0' && c <= '9') || c == '.' || (c >= 'a' && c <= 'z'); }
  bool Next(char op) {
    if (at_ < tokens_.size() && tokens_[at_].size() == 1 && tokens_[at_][0] == op) {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<double> Sum() {
    auto left = Product();
    while (left) {
      const bool plus = Next('+');
      if (!plus && !Next('-')) break;
      const auto right = Product();
      if (!right) return std::nullopt;
      left = Finite(plus ? *left + *right : *left - *right);
    }
    return left;
  }
  std::optional<double> Product() {
    auto left = Power();
    while (left) {
      char op = 0;
      for (char c : {'*', '/', '%'})
        if (!op && Next(c)) op = c;
      if (!op) break;
      const auto right = Power();
      if (!right) return std::nullopt;
      left = Finite(op == '*' ? *left * *right : op == '/' ? *left / *right : std::fmod(*left, *right));
    }
    return left;
  }
  // One level deeper for the life of the object.
  struct Deeper {
    Reference& r;
    explicit Deeper(Reference& ref) : r(ref) {
      if (++r.depth_ > kMaxDepth) r.tooDeep_ = true;
    }
    ~Deeper() { --r.depth_; }
  };
  std::optional<double> Power() {
    const auto base = Primary();
    if (!base || !Next('^')) return base;
    const Deeper deeper(*this);
    if (tooDeep_) return std::nullopt;
    const auto exponent = Power();
    if (!exponent) return std::nullopt;
    return Finite(std::pow(*base, *exponent));
  }
  std::optional<double> Primary() {
    if (Next('(')) {
      const Deeper deeper(*this);
      if (tooDeep_) return std::nullopt;
      const auto inner = Sum();
      if (!inner || !Next(')')) return std::nullopt;
      return inner;
    }
    if (at_ >= tokens_.size() || !Operand(tokens_[at_][0])) return std::nullopt;
    const std::string& t = tokens_[at_++];
    int points = 0, digits = 0;
    for (char c : t) {
      if (c == '.') ++points;
      else if (c >= '0' && c <= '9') ++digits;
      else return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    // The form is the reference's own; the conversion of the digits is the
    // standard library's, as the evaluator's.
    double value = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Past the numbers' range: below the smallest (no digit but zeros before
    // the point) it rounds to zero; above the largest it has no finite value.
    if (ec == std::errc::result_out_of_range && end == t.data() + t.size())
      return t.substr(0, t.find('.')).find_first_not_of('0') == std::string::npos ? std::optional<double>(0.0)
                                                                                 : std::nullopt;
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
  }

  static constexpr int kMaxDepth = 200;
  std::vector<std::string> tokens_;
  std::size_t at_ = 0;
  int depth_ = 0;
  bool tooDeep_ = false;
};

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

ZQ_FUZZ_TARGET(expression) {
  const std::string_view text = zq_fuzz::AsText(data, size);
  std::optional<double> got;
  try {
    got = util::ExpressionEvaluator::Evaluate(text);
  } catch (const std::invalid_argument&) {
  } catch (const std::domain_error&) {
  }
  Reference reference(text);
  const std::optional<double> expected = reference.Value();
  if (reference.tooDeep()) return 0;
  zq_fuzz::Expect(got.has_value() == expected.has_value(), "the evaluator and the reference agree on the text");
  if (got) zq_fuzz::Expect(Same(*got, *expected), "the evaluator and the reference give the same value");
  (void)util::ExpressionEvaluator::IsExpression(text);
  return 0;
}
