/*
 * Turns a refused conversion into an error for the log. Implicit conversions, explicit casts and
 * searches for a common type have separate entry points, and each first returns ERROR without
 * logging when one of its types is already ERROR, so that one fault does not set off a chain of
 * reports. The implicit and common-type reports then ask the cast rules which hint fits, and the
 * result of the log call goes back to the caller as the type.
 */
#include "compiler/casts/CastChecker.h"
#include "compiler/diagnostics/ErrorLog.h"

namespace zorv::compiler {

namespace {

bool isError(const ZorvType& t) { return t.getKind() == ZorvType::Kind::ERROR; }

}  // namespace

ZorvType CastChecker::raiseWrongImplicitCastErr(const ZorvType& from, const ZorvType& to,
                                                const parser::SourceLocation& location, ErrorLog& log) const {
  if (isError(from) || isError(to)) return Types::ERROR();
  // The reduced types only help to choose the error; the message and the cast queries use the
  // types as given.
  const ZorvType first = from.reduceToSingleType();
  const ZorvType target = to.reduceToSingleType();
  const bool castable = isExplicit(from, to);
  const bool optional = first.getKind() == ZorvType::Kind::OPTIONAL;
  ErrorLog::Params params{{"type1", from.toString()}, {"type2", to.toString()}};
  // Tested before the plain optional case, which the same source could also satisfy, so that an
  // external target gets its own error.
  if (castable && optional && target.isExternal()) {
    params.emplace("nullOrExists", getOptionalSpecifierName(first.getOptionalKind()));
    return log.error(ErrorCode::OptionalToNonOptionalViaExternal, {location}, params);
  }
  // Here the optional part alone stands in the way: its base type would convert implicitly.
  if (optional && isImplicit(first.getOptionalBaseType(), to)) {
    params.emplace("nullOrExists", getOptionalSpecifierName(first.getOptionalKind()));
    params.emplace("nonOptionalType1", first.getOptionalBaseType().toString());
    return log.error(ErrorCode::OptionalToNonOptional, {location}, params);
  }
  return log.error(castable ? ErrorCode::CannotConvertCastAvailable : ErrorCode::CannotConvert, {location}, params);
}

ZorvType CastChecker::raiseWrongImplicitCastErr(const ZorvType& from, const ZorvType& to,
                                                const parser::SourceLocation* location, ErrorLog& log) const {
  // A null location still gives a report, placed at FAKE_LOCATION.
  return raiseWrongImplicitCastErr(from, to, location != nullptr ? *location : parser::SourceLocation::FAKE_LOCATION,
                                   log);
}

ZorvType CastChecker::raiseWrongExplicitCastErr(const ZorvType& from, const ZorvType& to,
                                                const parser::SourceLocation& location, ErrorLog& log) const {
  if (isError(from) || isError(to)) return Types::ERROR();
  return log.error(ErrorCode::CannotConvert, {location}, {{"type1", from.toString()}, {"type2", to.toString()}});
}

ZorvType CastChecker::raiseWrongCommonCastErr(const ZorvType& a, const ZorvType& b, const std::string& op,
                                              const parser::SourceLocation& location, ErrorLog& log) const {
  if (isError(a) || isError(b)) return Types::ERROR();
  // A cast of either operand to the other's type is enough for the hint, so both directions are
  // tried.
  const bool castable = isExplicit(a, b) || isExplicit(b, a);
  return log.error(castable ? ErrorCode::NoCommonConversionCastAvailable : ErrorCode::NoCommonConversion, {location},
                   {{"type1", a.toString()}, {"type2", b.toString()}, {"operator", op}});
}

std::string CastChecker::getOptionalSpecifierName(ZorvType::OptionalKind kind) {
  switch (kind) {
    case ZorvType::OptionalKind::NULLABLE:
      return "nullable";
    case ZorvType::OptionalKind::EXISTENT:
      return "existent";
    case ZorvType::OptionalKind::NULLABLE_AND_EXISTENT:
      return "nullable and existent";
  }
  return "";
}

}  // namespace zorv::compiler
