#pragma once
// Simple arithmetic expressions as text: operands are runs of digits,
// points and lower-case letters, the operators + - * / % ^ (^ binds
// tightest and to the right), with parentheses.
#include <string>
#include <string_view>
#include <vector>

namespace util {

// ToPostfix turns an infix text into postfix tokens by the shunting-yard
// method; Evaluate gives the value of an expression whose operands are
// numbers. An unmatched bracket and a missing operand are errors
// (std::invalid_argument), and so is a step with no finite value (a
// division by zero, an overflow: std::domain_error), never a value.
class ExpressionEvaluator {
 public:
  static constexpr std::string_view Operators = "+-*/%^";

  // True when every character is an operator, a point, a digit or a
  // lower-case letter (so brackets and spaces are not); true for "".
  static bool IsExpression(std::string_view text);
  static bool IsOperator(char c);
  // The priority of an operator: # -1, + - 0, * / % 1, ^ 2.
  static int OperatorPriority(char c);
  // The tokens in postfix order: operand texts as written, operators as one
  // character. A leading '-' reads as 0 - ...; characters that are no part
  // of an expression are skipped. An empty text or an unmatched bracket
  // throws std::invalid_argument.
  static std::vector<std::string> ToPostfix(std::string_view infix);
  // left op right; a result that is no finite number (1/0, 5%0, 2^1024,
  // 0^-1) throws std::domain_error "L op R has no finite value", an unknown
  // operator gives 0.
  static double ApplyOperator(double left, double right, char op);
  // The value of a well-formed expression (its characters of no expression
  // skipped as ToPostfix skips them) whose operands are decimal numbers:
  // digits with at most one point. Two operands or two operators in a row,
  // a missing operand and an unmatched bracket throw std::invalid_argument.
  static double Evaluate(std::string_view infix);
};

}  // namespace util
