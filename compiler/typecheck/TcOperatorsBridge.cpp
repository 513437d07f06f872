// The services of the operator rules that live elsewhere in the type checker:
// the range check of a literal value and the marking of functions handed to
// external code (assignments), and the written-type checks of a member used as
// a value (member expressions). Until the toolbox's initialiser check
// (TcUtils::checkInitExpression), the function marker
// (FuncMaybeSendToExternalGetter::markAllFuncs) and the value checks of
// TypeAnnotationChecker (validateGenericTypeWithoutInstantiation,
// validateExprIsNotAType) are built, the range check is made here, no function
// is marked and every member passes; each then forwards to its service.

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <utility>

#include "common/ErrorLog.h"
#include "compiler/services/AstUtils.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// Inclusive ranges in double precision, those of the 64-bit types as the
// literal typing has them.
bool rangeOf(const ZorvType& type, std::pair<double, double>* range) {
  static const std::pair<ZorvType, std::pair<double, double>> ranges[] = {
      {Types::BYTE(), {0, 255}},
      {Types::SIGNED_BYTE(), {-128, 127}},
      {Types::SHORT(), {-32768, 32767}},
      {Types::UNSIGNED_SHORT(), {0, 65535}},
      {Types::INT(), {-2147483648.0, 2147483647.0}},
      {Types::UNSIGNED_INT(), {0, 4294967295.0}},
      {Types::CHAR(), {0, 65535}},
      {Types::LONG(), {-9223372036854775808.0, 9223372036854775808.0}},
      {Types::UNSIGNED_LONG(), {0, 18446744073709551616.0}},
  };
  for (const auto& [t, bounds] : ranges) {
    if (t == type) {
      *range = bounds;
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t TypeCheckerImpl::assignedLiteralVerdict(const ZorvType& target, parser::Expression* value) {
  if (value == nullptr || !AstUtils::isUnsuffixedNumericExpression(value)) return 2;
  const bool negative = AstUtils::isUnsuffixedNegativeNumber(value);
  const auto* literal = static_cast<const parser::NumericLiteral*>(
      negative ? static_cast<parser::UnaryExpression*>(value)->argument.get() : value);
  std::pair<double, double> range;
  if (!rangeOf(target, &range)) return 2;
  double number = std::strtod(literal->value.c_str(), nullptr);
  if (negative) number = -number;
  if (std::isnan(number) || std::isinf(number) || std::fmod(number, 1.0) != 0.0) return 2;
  if (range.first <= number && number <= range.second) return 0;
  std::ostringstream text;
  text << std::fixed << std::setprecision(0) << number;
  errorLog.error(5013, {value->getLoc()}, {{"value", text.str()}, {"type", target.toString()}});
  return 1;
}

void TypeCheckerImpl::markFuncsMaybeSentToExternal(parser::Expression*) {}

bool TypeCheckerImpl::checkMemberGenericUse(parser::MemberExpression*, ZorvType*) { return true; }

bool TypeCheckerImpl::checkMemberIsNotAType(parser::MemberExpression*, const ZorvType&) { return true; }

}  // namespace zorv::compiler
