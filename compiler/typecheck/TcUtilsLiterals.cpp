// Numeric literal typing and the range check of literal initialisers.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// The answers of checkInitExpression.
constexpr uint32_t INIT_IN_RANGE = 0;        // the value fits
constexpr uint32_t INIT_REPORTED = 1;        // ValueOutOfRange has been reported
constexpr uint32_t INIT_NOT_APPLICABLE = 2;  // the general conversion rules decide

// The value text as a double. A value beyond the double range becomes an
// infinity (strtod's overflow answer) instead of failing. Up to 15 decimal
// digits are read directly: such a number is below 2^53, so its double is exact
// and the same as strtod's.
double literalValue(const parser::NumericLiteral* literal) {
  const std::string& text = literal->value;
  if (!text.empty() && text.size() <= 15) {
    uint64_t whole = 0;
    bool digitsOnly = true;
    for (const char c : text) {
      if (c < '0' || c > '9') {
        digitsOnly = false;
        break;
      }
      whole = whole * 10 + static_cast<uint64_t>(c - '0');
    }
    if (digitsOnly) return static_cast<double>(whole);
  }
  return std::strtod(text.c_str(), nullptr);
}

// As fmod(value, 1.0) != 0 (an infinity or NaN counts as fractional), without
// the library call: from 2^52 on every double is a whole number.
bool hasFraction(double value) {
  if (!std::isfinite(value)) return true;
  if (std::fabs(value) >= 4503599627370496.0) return false;
  return value != static_cast<double>(static_cast<int64_t>(value));
}

bool within(double value, double low, double high) { return low <= value && value <= high; }

struct Range {
  const ZorvType& type;
  double low;
  double high;
};

// The numeric types an unsuffixed whole number may take, in preference order.
const Range* literalRanges(size_t* count) {
  static const Range ranges[] = {
      {Types::INT(), -2147483648.0, 2147483647.0},
      {Types::UNSIGNED_INT(), 0.0, 4294967295.0},
      {Types::DOUBLE(), -9007199254740991.0, 9007199254740991.0},
      {Types::LONG(), -9223372036854775808.0, 9223372036854775808.0},
      {Types::UNSIGNED_LONG(), 0.0, 18446744073709551616.0},
      {Types::BYTE(), 0.0, 255.0},
      {Types::SIGNED_BYTE(), -128.0, 127.0},
      {Types::SHORT(), -32768.0, 32767.0},
      {Types::UNSIGNED_SHORT(), 0.0, 65535.0},
  };
  *count = sizeof(ranges) / sizeof(ranges[0]);
  return ranges;
}

// The targets whose literal initialisers are checked against a range.
const Range* initialiserRange(const ZorvType& target) {
  static const Range ranges[] = {
      {Types::BYTE(), 0.0, 255.0},
      {Types::SIGNED_BYTE(), -128.0, 127.0},
      {Types::SHORT(), -32768.0, 32767.0},
      {Types::UNSIGNED_SHORT(), 0.0, 65535.0},
      {Types::INT(), -2147483648.0, 2147483647.0},
      {Types::UNSIGNED_INT(), 0.0, 4294967295.0},
      {Types::CHAR(), 0.0, 65535.0},
      {Types::LONG(), -9223372036854775808.0, 9223372036854775808.0},
      {Types::UNSIGNED_LONG(), 0.0, 18446744073709551616.0},
  };
  for (const Range& range : ranges) {
    if (range.type == target) return &range;
  }
  return nullptr;
}

std::string fixedWithoutFraction(double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof(buffer), "%.0f", value);
  return buffer;
}

}  // namespace

ZorvType TcUtils::getAllIntegralTypes(parser::NumericLiteral* literal, bool negative) const {
  const std::string_view suffix = literal->suffix;
  if (!suffix.empty()) {
    if (suffix.size() == 1) {
      if (suffix == "d" || suffix == "D") return Types::DOUBLE();
      if (suffix == "f" || suffix == "F") return Types::FLOAT();
      if (suffix == "L") return Types::LONG();
    } else if (suffix == "UL") {
      return Types::UNSIGNED_LONG();
    }
  }
  double value = literalValue(literal);
  if (negative) value = -value;
  if (hasFraction(value)) return Types::DOUBLE();
  // Literals share one type per set of ranges that hold them: the multi-choice
  // is built once instead of once per literal.
  size_t count = 0;
  const Range* ranges = literalRanges(&count);
  size_t holding = 0;
  if (within(value, 0.0, 127.0)) {
    // Every range holds 0 to 127, the values of most literals: no range is tested.
    holding = (size_t{1} << count) - 1;
  } else {
    for (size_t i = 0; i < count; ++i) {
      if (within(value, ranges[i].low, ranges[i].high)) holding |= size_t{1} << i;
    }
  }
  if (holding == 0) return Types::DOUBLE();
  if (literalTypesByRanges.empty()) literalTypesByRanges.resize(size_t{1} << count);
  ZorvType& cached = literalTypesByRanges[holding];
  if (cached.getKind() == ZorvType::Kind::NONE) {
    ZorvType::MultiChoiceSet alternatives;
    for (size_t i = 0; i < count; ++i) {
      if ((holding >> i) & 1) alternatives.insert_back(ranges[i].type);
    }
    cached = TypeCreator::createMultiChoice(std::move(alternatives));
  }
  return cached;
}

ZorvType TcUtils::getIntegralType(parser::NumericLiteral* literal, bool negative) const {
  return getAllIntegralTypes(literal, negative);
}

uint32_t TcUtils::checkInitExpression(const ZorvType& target, parser::Expression* init, ErrorLog& log) const {
  if (init == nullptr || !astutils::expressions::isUnsuffixedNumericExpression(init)) return INIT_NOT_APPLICABLE;
  const Range* range = initialiserRange(target);
  if (range == nullptr) return INIT_NOT_APPLICABLE;
  double value = 0;
  if (const auto* literal = parser::dyn_cast<parser::NumericLiteral>(init)) {
    value = literalValue(literal);
  } else {
    const auto* unary = static_cast<parser::UnaryExpression*>(init);
    value = -literalValue(static_cast<const parser::NumericLiteral*>(unary->argument.get()));
  }
  if (hasFraction(value)) return INIT_NOT_APPLICABLE;
  if (within(value, range->low, range->high)) return INIT_IN_RANGE;
  log.error(ErrorCode::ValueOutOfRange, {init->getLoc()},
            {{"value", fixedWithoutFraction(value)}, {"type", target.toString()}});
  return INIT_REPORTED;
}

bool TcUtils::skipOnIntegralRangeCheck(const ZorvType& target, parser::Expression* init, ErrorLog& log) const {
  return checkInitExpression(target, init, log) < INIT_NOT_APPLICABLE;
}

bool TcUtils::isImplicitCastCodeRequired(const ZorvType& type) const {
  return type.isPrimitive() || type.isNonEmptyTypedArray() || type.getKind() == ZorvType::Kind::CALLABLE;
}

}  // namespace zorv::compiler
