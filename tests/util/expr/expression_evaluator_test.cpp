// The expression evaluator: the character check, the postfix order, one
// operator, and whole expressions with their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "util/expr/expression_evaluator.h"

namespace {

using util::ExpressionEvaluator;
using Tokens = std::vector<std::string>;

TEST(ExpressionEvaluator, IsExpressionAcceptsOperandsAndOperatorsOnly) {
  const std::pair<const char*, bool> rows[] = {
      {"3*(2+1)", false}, {"1.5+x", true}, {"", true}, {"1 + 2", false}, {"A+1", false}, {"2^3%4-1/2", true},
  };
  for (const auto& [text, ok] : rows) EXPECT_EQ(ExpressionEvaluator::IsExpression(text), ok) << text;
}

TEST(ExpressionEvaluator, ToPostfixOrdersByPriorityAndAssociativity) {
  const std::pair<const char*, Tokens> rows[] = {
      {"2+3*4^2", {"2", "3", "4", "2", "^", "*", "+"}},
      {"-5%3", {"0", "5", "3", "%", "-"}},
      {"2^3^2", {"2", "3", "2", "^", "^"}},  // right-associative
      {"8-4-2", {"8", "4", "-", "2", "-"}},  // left-associative
      {"(2^3)", {"2", "3", "^"}},
      {"A+1", {"1", "+"}},  // the upper-case letter is skipped
      {"(1+2)*3", {"1", "2", "+", "3", "*"}},
      {"1.2.3+x1", {"1.2.3", "x1", "+"}},
      {"2*(3-1)^2", {"2", "3", "1", "-", "2", "^", "*"}},
  };
  for (const auto& [text, tokens] : rows) EXPECT_EQ(ExpressionEvaluator::ToPostfix(text), tokens) << text;
}

TEST(ExpressionEvaluator, ApplyOperatorComputesOneStep) {
  struct Row {
    double a, b;
    char op;
    double result;
  };
  const Row rows[] = {{7, 2, '%', 1}, {-7, 2, '%', -1}, {2, 10, '^', 1024}, {1, 2, 'x', 0},
                      {1, 4, '/', 0.25}, {3, 4, '-', -1}, {3, 4, '*', 12}, {3, 4, '+', 7}};
  for (const auto& r : rows) EXPECT_DOUBLE_EQ(ExpressionEvaluator::ApplyOperator(r.a, r.b, r.op), r.result) << r.op;
  EXPECT_DOUBLE_EQ(ExpressionEvaluator::ApplyOperator(2, 1023, '^'), std::ldexp(1.0, 1023));  // the largest power of 2
}

// One rule: a step whose result is no finite number is an error of one kind
// and one text, whether it divides by zero, overflows or has no real value.
TEST(ExpressionEvaluator, AStepWithNoFiniteValueIsAnError) {
  struct Row {
    double a, b;
    char op;
    const char* text;
  };
  const Row rows[] = {
      {1, 0, '/', "1 / 0"},         {0, 0, '/', "0 / 0"},           {1, -0.0, '%', "1 % -0"},
      {2, 1024, '^', "2 ^ 1024"},   {0, -1, '^', "0 ^ -1"},         {-8, 0.5, '^', "-8 ^ 0.5"},
      {1e308, 10, '*', "1e+308 * 10"}, {1e308, 1e308, '+', "1e+308 + 1e+308"}, {-1e308, 1e308, '-', "-1e+308 - 1e+308"},
  };
  for (const Row& r : rows) {
    try {
      (void)ExpressionEvaluator::ApplyOperator(r.a, r.b, r.op);
      ADD_FAILURE() << r.text << " gave a value";
    } catch (const std::domain_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string(r.text) + " has no finite value");
    }
  }
  // A whole expression reports the step that left the finite numbers.
  const std::pair<const char*, const char*> whole[] = {
      {"1/0", "1 / 0"}, {"2^1024", "2 ^ 1024"}, {"5%(2-2)", "5 % 0"}, {"2^2^10", "2 ^ 1024"}, {"1/(2^1024)", "2 ^ 1024"},
  };
  for (const auto& [text, step] : whole) {
    try {
      (void)ExpressionEvaluator::Evaluate(text);
      ADD_FAILURE() << text << " gave a value";
    } catch (const std::domain_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string(step) + " has no finite value") << text;
    }
  }
}

TEST(ExpressionEvaluator, EvaluateGivesTheValueOrAnError) {
  const std::pair<const char*, double> values[] = {
      {"2*(3+4)", 14}, {"2+3*4^2", 50}, {"2^3^2", 512}, {"8-4-2", 2}, {"-5%3", -2}, {"1.5*4", 6}, {"(((7)))", 7},
      {".5+5.", 5.5}, {"-(2+3)*2", -10}, {"2 * ( 3 + 4 )", 14}, {"A2+1", 3},
  };
  for (const auto& [text, v] : values) EXPECT_DOUBLE_EQ(ExpressionEvaluator::Evaluate(text), v) << text;
  const char* errors[] = {"2*(3+4", "2*3)+4", ")", "(", "", "1/0", "5%(2-2)", "x+1", "1.2.3", "2*", "*", "1 2",
                          // What the conversion to postfix takes but is no expression: it gave a value.
                          "5 3*", "3 4+", "+3 4", "(2)(3)", "2(3)", "(2)3", "()", "2+*3", "(-3)",
                          // Operands that are no decimal numbers: they read as numbers in other forms.
                          "1e5", "nan", "inf", "2*infinity", ".", "1.."};
  for (const char* text : errors) {
    EXPECT_THROW(ExpressionEvaluator::Evaluate(text), std::exception) << text;
  }
  EXPECT_THROW(ExpressionEvaluator::ToPostfix("2*(3+4"), std::invalid_argument);
  EXPECT_THROW(ExpressionEvaluator::ToPostfix("2)"), std::invalid_argument);
  EXPECT_THROW(ExpressionEvaluator::ToPostfix(""), std::invalid_argument);
}

}  // namespace
