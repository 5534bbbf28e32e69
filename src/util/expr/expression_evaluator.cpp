#include "util/expr/expression_evaluator.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

namespace util {

namespace {

bool IsOperandChar(char c) { return (c >= '0' && c <= '9') || c == '.' || (c >= 'a' && c <= 'z'); }

// The shortest text that reads back as the number.
std::string NumberText(double v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace

bool ExpressionEvaluator::IsOperator(char c) { return Operators.find(c) != std::string_view::npos; }

int ExpressionEvaluator::OperatorPriority(char c) {
  switch (c) {
    case '#': return -1;
    case '+':
    case '-': return 0;
    case '*':
    case '/':
    case '%': return 1;
    case '^': return 2;
    default: throw std::invalid_argument(std::string("no priority for '") + c + "'");
  }
}

bool ExpressionEvaluator::IsExpression(std::string_view text) {
  for (char c : text)
    if (!IsOperator(c) && !IsOperandChar(c)) return false;
  return true;
}

std::vector<std::string> ExpressionEvaluator::ToPostfix(std::string_view infix) {
  if (infix.empty()) throw std::invalid_argument("an empty expression");
  std::string text(infix);
  if (text.front() == '-') text.insert(text.begin(), '0');
  std::vector<std::string> out;
  std::string stack = "#";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '(') {
      stack += c;
      ++i;
    } else if (c == ')') {
      for (;;) {
        if (stack.back() == '#') throw std::invalid_argument("a ')' without its '(' at " + std::to_string(i + 1));
        const char top = stack.back();
        stack.pop_back();
        if (top == '(') break;
        out.emplace_back(1, top);
      }
      ++i;
    } else if (c == '^') {
      stack += c;
      ++i;
    } else if (IsOperator(c)) {
      while (IsOperator(stack.back()) && OperatorPriority(stack.back()) >= OperatorPriority(c)) {
        out.emplace_back(1, stack.back());
        stack.pop_back();
      }
      stack += c;
      ++i;
    } else if (IsOperandChar(c)) {
      std::size_t j = i;
      while (j < text.size() && IsOperandChar(text[j])) ++j;
      out.emplace_back(text.substr(i, j - i));
      i = j;
    } else {
      ++i;
    }
  }
  while (stack.back() != '#') {
    if (stack.back() == '(') throw std::invalid_argument("a '(' without its ')'");
    out.emplace_back(1, stack.back());
    stack.pop_back();
  }
  return out;
}

double ExpressionEvaluator::ApplyOperator(double left, double right, char op) {
  double v = 0.0;
  switch (op) {
    case '+': v = left + right; break;
    case '-': v = left - right; break;
    case '*': v = left * right; break;
    case '/': v = left / right; break;
    case '%': v = std::fmod(left, right); break;
    case '^': v = std::pow(left, right); break;
    default: return 0.0;
  }
  // One rule for every operator: a zero divisor, an overflow and a power
  // with no real value all leave the finite numbers, and a caller that
  // takes the value as a number would carry an infinity or a NaN on.
  if (!std::isfinite(v))
    throw std::domain_error(NumberText(left) + " " + op + " " + NumberText(right) + " has no finite value");
  return v;
}

namespace {

// Whether an operand is a decimal number: digits with at most one point.
bool IsDecimal(const std::string& token) {
  int points = 0, digits = 0;
  for (char c : token) {
    if (c == '.') ++points;
    else if (c >= '0' && c <= '9') ++digits;
    else return false;
  }
  return digits > 0 && points <= 1;
}

// The conversion to postfix takes what it can of any text; the value is only
// that of a well-formed infix expression, so its shape is checked first, on
// the tokens the conversion reads (operands, operators and brackets in
// turn): an operand or an opening bracket where one is due, an operator or
// a closing bracket after an operand, every bracket closed.
void CheckInfix(std::string_view infix) {
  std::string text(infix);
  if (!text.empty() && text.front() == '-') text.insert(text.begin(), '0');
  bool operandDue = true;
  int open = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (IsOperandChar(c)) {
      std::size_t j = i;
      while (j < text.size() && IsOperandChar(text[j])) ++j;
      const std::string token = text.substr(i, j - i);
      if (!operandDue) throw std::invalid_argument("'" + token + "' follows an operand without an operator");
      if (!IsDecimal(token)) throw std::invalid_argument("'" + token + "' is not a number");
      operandDue = false;
      i = j;
      continue;
    }
    if (c == '(') {
      if (!operandDue) throw std::invalid_argument("a '(' follows an operand without an operator");
      ++open;
    } else if (c == ')') {
      if (operandDue) throw std::invalid_argument("a ')' where an operand is due");
      if (--open < 0) throw std::invalid_argument("a ')' without its '('");
    } else if (ExpressionEvaluator::IsOperator(c)) {
      if (operandDue) throw std::invalid_argument(std::string("'") + c + "' lacks an operand");
      operandDue = true;
    }
    ++i;
  }
  if (operandDue) throw std::invalid_argument("the expression ends where an operand is due");
  if (open > 0) throw std::invalid_argument("a '(' without its ')'");
}

// The number nearest to a decimal operand (IsDecimal holds). The reader
// takes a decimal past the numbers' range for no number at all: one below
// the smallest rounds to zero, as a step's result does, and one above the
// largest has no finite value, the error of a step that leaves the finite
// numbers. Neither error quotes the digits, which may be many.
double DecimalValue(const std::string& token) {
  double v = 0.0;
  const char* last = token.data() + token.size();
  const auto [end, ec] = std::from_chars(token.data(), last, v);
  if (ec == std::errc::result_out_of_range && end == last) {
    const std::size_t point = token.find('.');
    const std::string_view whole = std::string_view(token).substr(0, point);
    if (whole.find_first_not_of('0') == std::string_view::npos) return 0.0;
    throw std::domain_error("a decimal of " + std::to_string(token.size()) + " characters has no finite value");
  }
  if (ec != std::errc() || end != last) throw std::invalid_argument("'" + token + "' is not a number");
  return v;
}

}  // namespace

double ExpressionEvaluator::Evaluate(std::string_view infix) {
  CheckInfix(infix);
  std::vector<double> values;
  for (const std::string& token : ToPostfix(infix)) {
    if (token.size() == 1 && IsOperator(token[0])) {
      if (values.size() < 2) throw std::invalid_argument(std::string("'") + token + "' lacks an operand");
      const double right = values.back();
      values.pop_back();
      values.back() = ApplyOperator(values.back(), right, token[0]);
      continue;
    }
    values.push_back(DecimalValue(token));
  }
  if (values.size() != 1) throw std::invalid_argument("the expression does not reduce to one value");
  return values.back();
}

}  // namespace util
