#include "compiler/casts/CastChecker.h"

#include "common/ErrorLog.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

CastChecker::CastChecker(const WrapperManager& wrapperManager, const GlobalSymbolFinder& globalSymbolFinder,
                         const ITypeUtils& typeUtils)
    : wrapperManager(wrapperManager), globalSymbolFinder(globalSymbolFinder), typeUtils(typeUtils) {}

bool CastChecker::isImplicit(const ZorvType& from, const ZorvType& to, CastOpts) const { return from == to; }
bool CastChecker::isCallbackAllowedForExternal(const ZorvType&) const { return false; }
bool CastChecker::isParentOfWithSameGenericArgs(const ZorvType&, const ZorvType&, CastDirection) const {
  return false;
}
bool CastChecker::isExplicit(const ZorvType& from, const ZorvType& to, CastOpts) const { return from == to; }
uint32_t CastChecker::getCastType(const ZorvType& from, const ZorvType& to, CastOpts) const {
  return from == to ? CAST_BUILT_IN : CAST_NONE;
}
std::shared_ptr<symbol_table::Symbol> CastChecker::getConversionRuleSym(const ZorvType&, const ZorvType&) const {
  return nullptr;
}
ZorvType CastChecker::getCommonTypeOf(const ZorvType& a, const ZorvType& b, CommonTypeOpts) const {
  return a == b ? a : Types::ERROR();
}
ZorvType CastChecker::getCommonTypeOfList(const std::vector<ZorvType>&, CommonTypeOpts,
                                          CommonTypeOptOuts* out) const {
  if (out != nullptr) {
    *out = CommonTypeOptOuts{CommonTypeOptOut::ERROR_ELEMENT};
  }
  return Types::ERROR();
}
ZorvType CastChecker::toFullMultiChoiceAncestors(const ZorvType& t, CommonTypeOpts) const { return t; }
bool CastChecker::canBeNullable(const ZorvType&) const { return false; }
bool CastChecker::canBeExistent(const ZorvType&) const { return false; }
ZorvType CastChecker::raiseWrongImplicitCastErr(const ZorvType&, const ZorvType&, const parser::SourceLocation&,
                                                ErrorLog&) const {
  return Types::ERROR();
}
ZorvType CastChecker::raiseWrongImplicitCastErr(const ZorvType&, const ZorvType&, const parser::SourceLocation*,
                                                ErrorLog&) const {
  return Types::ERROR();
}
ZorvType CastChecker::raiseWrongExplicitCastErr(const ZorvType&, const ZorvType&, const parser::SourceLocation&,
                                                ErrorLog&) const {
  return Types::ERROR();
}
ZorvType CastChecker::raiseWrongCommonCastErr(const ZorvType&, const ZorvType&, const std::string&,
                                              const parser::SourceLocation&, ErrorLog&) const {
  return Types::ERROR();
}
std::string CastChecker::getOptionalSpecifierName(ZorvType::OptionalKind) { return ""; }

}  // namespace zorv::compiler
