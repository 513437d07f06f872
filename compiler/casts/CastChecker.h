#pragma once

// The conversion engine of a compilation: whether a value of one static type
// converts implicitly to another, whether a written cast is allowed and of
// which kind, which class conversion rule a cast uses, the common type of two
// types or of a list, and the wording of the conversion diagnostics. Every test
// is const and reports nothing; only the raise* operations write to a log. The
// common types are remembered per pair of operand types (the hierarchy is fixed
// once linked); no other answer is kept.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/EnumBitSet.h"
#include "compiler/types/ZorvType.h"

namespace zorv::parser {
struct SourceLocation;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class CommonTypeCache;
class ErrorLog;
class GlobalSymbolFinder;
class ITypeUtils;
class WrapperManager;

enum class CastOpt : uint32_t {
  // Refuse the table conversions from external to a primitive type.
  NO_EXTERNAL_TO_PRIMITIVE = 0,
};
using CastOpts = common::EnumBitSet<CastOpt>;

class CastChecker {
 public:
  // The cast kinds answered by getCastType.
  static constexpr uint32_t CAST_NONE = 0;      // not allowed
  static constexpr uint32_t CAST_BUILT_IN = 1;  // allowed without a user rule
  static constexpr uint32_t CAST_VIA_RULE = 2;  // through a class's "<import>" or "<export>" rule

  // Which of the two types of isParentOfWithSameGenericArgs is the target.
  enum class CastDirection : uint32_t {
    DOWNCAST = 0,  // the first (the ancestor) converts to the second
    UPCAST = 1,    // the second (the descendant) converts to the first
  };

  enum class CommonTypeOpt : uint32_t {
    NO_EXISTENT = 0,  // ancestor sets get no existent forms (T+, T?+)
  };
  using CommonTypeOpts = common::EnumBitSet<CommonTypeOpt>;

  // What getCommonTypeOfList tells its caller.
  enum class CommonTypeOptOut : uint32_t {
    ERROR_ELEMENT = 0,    // the list was empty or held an ERROR element
    ALL_TO_EXTERNAL = 1,  // every element converts implicitly to external
  };
  using CommonTypeOptOuts = common::EnumBitSet<CommonTypeOptOut>;

  // The three services must outlive the checker.
  CastChecker(const WrapperManager& wrapperManager, const GlobalSymbolFinder& globalSymbolFinder,
              const ITypeUtils& typeUtils);
  CastChecker(const CastChecker&) = delete;
  CastChecker& operator=(const CastChecker&) = delete;
  ~CastChecker();

  // ---- Implicit conversions ----
  // A multi-choice source converts when one of its alternatives does, else a
  // multi-choice target accepts when one of its alternatives does.
  bool isImplicit(const ZorvType& from, const ZorvType& to, CastOpts options = {}) const;
  // Whether the type, and every type inside it, can be represented as external
  // when a callback crosses into external code.
  bool isCallbackAllowedForExternal(const ZorvType& type) const;
  // Whether child is parent or a descendant of it whose generic arguments fit
  // a conversion in the given direction.
  bool isParentOfWithSameGenericArgs(const ZorvType& parent, const ZorvType& child, CastDirection direction) const;

  // ---- Explicit conversions ----
  // A multi-choice target is read at its first alternative; a multi-choice
  // source casts when one of its alternatives does.
  bool isExplicit(const ZorvType& from, const ZorvType& to, CastOpts options = {}) const;
  // CAST_NONE, CAST_BUILT_IN or CAST_VIA_RULE for the first alternatives of both.
  uint32_t getCastType(const ZorvType& from, const ZorvType& to, CastOpts options = {}) const;
  // The conversion rule a cast from external to a class, or from a class to
  // external, goes through: the class's own rule only; null when it has none.
  std::shared_ptr<symbol_table::Symbol> getConversionRuleSym(const ZorvType& from, const ZorvType& to) const;

  // ---- Common types ----
  // The ordered intersection of both ancestor sets (a multi-choice type when it
  // has several members, the preferred one first); external when it is empty
  // and both convert to external; else ERROR.
  ZorvType getCommonTypeOf(const ZorvType& a, const ZorvType& b, CommonTypeOpts options = {}) const;
  // The same folded over a list. out (may be null) is emptied, then told about
  // ERROR elements and whether every element converts to external.
  ZorvType getCommonTypeOfList(const std::vector<ZorvType>& types, CommonTypeOpts options,
                               CommonTypeOptOuts* out) const;
  // Every type a value of t may be taken as, in preference order.
  ZorvType toFullMultiChoiceAncestors(const ZorvType& t, CommonTypeOpts options = {}) const;
  // Drops the remembered common types, which hold the types they answered.
  void forgetCommonTypes() const;
  // Whether nullable (existent) forms of the type may be formed.
  bool canBeNullable(const ZorvType& type) const;
  bool canBeExistent(const ZorvType& type) const;

  // ---- Reports; each writes at most one error and returns ERROR ----
  ZorvType raiseWrongImplicitCastErr(const ZorvType& from, const ZorvType& to, const parser::SourceLocation& location,
                                     ErrorLog& log) const;
  // A null location reports without a location.
  ZorvType raiseWrongImplicitCastErr(const ZorvType& from, const ZorvType& to, const parser::SourceLocation* location,
                                     ErrorLog& log) const;
  ZorvType raiseWrongExplicitCastErr(const ZorvType& from, const ZorvType& to, const parser::SourceLocation& location,
                                     ErrorLog& log) const;
  ZorvType raiseWrongCommonCastErr(const ZorvType& a, const ZorvType& b, const std::string& op,
                                   const parser::SourceLocation& location, ErrorLog& log) const;
  // "nullable", "existent" or "nullable and existent".
  static std::string getOptionalSpecifierName(ZorvType::OptionalKind kind);

 private:
  using TypeSet = ZorvType::MultiChoiceSet;

  // The answer of isImplicit for a described multi-choice where the cast rules
  // decide it from membership; -1 where they do not.
  int describedIsImplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const;
  // A plain array target: every rule but identity, boxing into the wrapper
  // class and empty arrays needs what no described alternative is.
  bool isPlainArray(const ZorvType& type) const;
  // As describedIsImplicit, for isExplicit.
  int describedIsExplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const;
  bool describedHasArrayOrWrapper(const ZorvType& from, const ZorvType& array, int optionalKinds) const;
  bool _isImplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const;
  bool checkImplicitOptionalToOptional(const ZorvType& from, const ZorvType& to, CastOpts options) const;
  bool checkCallbackCast(const ZorvType& from, const ZorvType& to) const;
  bool checkCallbackPair(const ZorvType& x, const ZorvType& y, bool returnPosition) const;
  bool checkImplicitGenericParam(const ZorvType& from, const ZorvType& to) const;
  bool checkImplicitDictCast(const ZorvType& from, const ZorvType& to) const;
  bool checkImplicitFromEmptyDict(const ZorvType& from, const ZorvType& to) const;
  bool checkImplicitArrayToArrayConversion(const ZorvType& from, const ZorvType& to) const;
  bool isWrapperArrayOfExternal(const ZorvType& type) const;

  uint32_t _isExplicit(const ZorvType& from, const ZorvType& to, CastOpts options) const;
  uint32_t checkExplicitOptionalToOptional(const ZorvType& from, const ZorvType& to, CastOpts options) const;
  bool checkExplicitGenericParam(const ZorvType& from, const ZorvType& to) const;
  bool isCorrectExplicitCastToGenericParam(const ZorvType& to) const;
  std::shared_ptr<symbol_table::Symbol> _getConvertSymViaConversionRule(const ZorvType& from, const ZorvType& to) const;
  bool _canConvertViaConversionRule(const ZorvType& from, const ZorvType& to) const;
  std::shared_ptr<symbol_table::Symbol> _getConversionRuleTo(const ZorvType& to) const;
  std::shared_ptr<symbol_table::Symbol> _getConversionRuleFrom(const ZorvType& from) const;

  // getCommonTypeOfList without remembering.
  ZorvType foldCommonTypeOfList(const std::vector<ZorvType>& types, CommonTypeOpts options,
                                CommonTypeOptOuts& flags) const;
  // foldCommonTypeOfList for a list of class and interface types, none of them a
  // wrapper class, without building the ancestor set of each.
  ZorvType commonTypeOfStructs(const std::vector<ZorvType>& types, CommonTypeOpts options,
                               CommonTypeOptOuts& flags) const;
  ZorvType _getCommonOf(const ZorvType& a, const ZorvType& b, CommonTypeOpts options) const;
  ZorvType getCommonOfNonMultiChoice(const ZorvType& a, const ZorvType& b, CommonTypeOpts options) const;
  static ZorvType filterNullable(const ZorvType& m);
  static ZorvType filterExistent(const ZorvType& m);
  ZorvType addPrimitiveAncestors(const ZorvType& t, CommonTypeOpts options) const;
  ZorvType addStructAncestors(const ZorvType& t, CommonTypeOpts options) const;
  ZorvType addOptionalAsAncestors(const ZorvType& t, CommonTypeOpts options) const;
  void addWrappersForPrimitives(TypeSet& set, CommonTypeOpts options) const;
  void addOptionalAsAncestorsToList(TypeSet& set, CommonTypeOpts options) const;
  void addNullableAsAncestorsToList(TypeSet& set, CommonTypeOpts options) const;
  void addExistentAsAncestorsToList(TypeSet& set, CommonTypeOpts options) const;

  const WrapperManager& wrapperManager;
  const GlobalSymbolFinder& globalSymbolFinder;
  const ITypeUtils& typeUtils;
  // The common types answered so far.
  std::unique_ptr<CommonTypeCache> commonTypes;
};

}  // namespace zorv::compiler
