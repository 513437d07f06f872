#pragma once

// Builds the run-time code that converts values between types: primitive
// converters, boxing and unboxing, conversions through user-defined rules, checks
// of values that come from external code, and the synthesised converter functions
// of callback, array and enumeration types. Those functions join the program-wide
// holder class when `finish` runs.

#include <cstddef>
#include <memory>
#include <vector>

#include "common/EnumBitSet.h"
#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class BlockStatement;
class Expression;
class MemberExpression;
class Parameter;
class Program;
class Statement;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Scope;
}

namespace zorv::compiler {

class AstModifyHelper;
class CastChecker;
class GlobalSymbolFinder;
class IEnumUtils;
class IRttiGeneratorHelper;
class ITypeUtils;
class WrapperManager;

class IConversionGenerator {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  enum class ConversionOpt : uint32_t {
    UNTRUSTED_VALUE = 0,       // the value's static type cannot be relied on
    UNSAFE_CAST_FALLBACK = 1,  // retype by an unsafe cast where no conversion is built
  };
  using ConversionOpts = common::EnumBitSet<ConversionOpt>;

  static std::unique_ptr<IConversionGenerator> create(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                                      const ITypeUtils& typeUtils, const CastChecker& castChecker,
                                                      AstModifyHelper& helper, IRttiGeneratorHelper& rtti,
                                                      const IEnumUtils& enumUtils);
  virtual ~IConversionGenerator() = default;

  virtual void convert(std::unique_ptr<parser::Expression>& expr, const ZorvType& target,
                       std::vector<std::unique_ptr<parser::Statement>>* newStmts, ConversionOpts opts) = 0;
  virtual void convertParamsOnEntry(const std::vector<std::unique_ptr<parser::Parameter>>& params,
                                    parser::BlockStatement* body, size_t insertPos, ConversionOpts opts) = 0;
  // convertParamsOnEntry, and true, when that changes the body alone: it makes no
  // converter function of the holder and takes no fresh name; otherwise false, and
  // nothing is changed. Such calls for different bodies may run on several threads at
  // once, while the helper's unsafe casts are shared (AstModifyHelper::setUnsafeCastsShared).
  virtual bool convertParamsOnEntryInBody(const std::vector<std::unique_ptr<parser::Parameter>>& params,
                                          parser::BlockStatement* body, size_t insertPos, ConversionOpts opts) = 0;
  virtual void autobox(std::unique_ptr<parser::Expression>& expr, const ZorvType& wrapperType) = 0;
  // autobox of a called member's object whose construction is left to the inliner
  // (AstModifyHelper::deferBoxing); the wrapper type is given.
  virtual void deferAutobox(parser::MemberExpression* member, const ZorvType& wrapperType) = 0;
  virtual void unbox(std::unique_ptr<parser::Expression>& expr) = 0;
  virtual void applyConverter(std::unique_ptr<parser::Expression>& expr, const ZorvType& type) = 0;
  // A product of its own type int or unsigned int whose exact value may be beyond
  // 2^53 is multiplied as 32-bit integers (Math.imul, then >>> 0 for unsigned int),
  // as applyConverter does; any other expression stays as it is.
  virtual void convertInexactProduct(std::unique_ptr<parser::Expression>& expr) = 0;
  virtual bool isConvertiblePrimitive(const ZorvType& type) const = 0;
  virtual parser::Expression* getUnconvertedExpr(parser::Expression* expression) const = 0;
  virtual void finish() = 0;
  virtual std::unique_ptr<parser::Expression> createDefaultValue(const ZorvType& type,
                                                                 const std::weak_ptr<symbol_table::Scope>& scope) = 0;
};

}  // namespace zorv::compiler
