#pragma once

// The conversion generator's implementation class, shared by its source files
// (converters and operations, conversion between types, callback, array and
// enumeration converter functions). Not for use outside compiler/generators.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/generators/IConversionGenerator.h"

namespace zorv::parser {
class ConversionRule;
class EnumDeclaration;
class FunctionDeclaration;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {

class AstNodeCreator;
class AstTransformUtils;

namespace conversion_detail {

class ConversionGeneratorImpl final : public IConversionGenerator {
 public:
  using ExprPtr = std::unique_ptr<parser::Expression>;
  using ScopePtr = std::shared_ptr<symbol_table::Scope>;
  using WeakScope = std::weak_ptr<symbol_table::Scope>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using Statements = std::vector<std::unique_ptr<parser::Statement>>;

  ConversionGeneratorImpl(const GlobalSymbolFinder& finder, const WrapperManager& wrappers, const ITypeUtils& typeUtils,
                          const CastChecker& castChecker, AstModifyHelper& helper, IRttiGeneratorHelper& rtti,
                          const IEnumUtils& enumUtils);
  ~ConversionGeneratorImpl() override;

  void convert(ExprPtr& expr, const ZorvType& target, Statements* newStmts, ConversionOpts opts) override;
  void convertParamsOnEntry(const std::vector<std::unique_ptr<parser::Parameter>>& params, parser::BlockStatement* body,
                            size_t insertPos, ConversionOpts opts) override;
  bool convertParamsOnEntryInBody(const std::vector<std::unique_ptr<parser::Parameter>>& params,
                                  parser::BlockStatement* body, size_t insertPos, ConversionOpts opts) override;
  void autobox(ExprPtr& expr, const ZorvType& wrapperType) override;
  void deferAutobox(parser::MemberExpression* member, const ZorvType& wrapperType) override;
  void unbox(ExprPtr& expr) override;
  void applyConverter(ExprPtr& expr, const ZorvType& type) override;
  void convertInexactProduct(ExprPtr& expr) override;
  // A keyword type with a converter's value range: a bit test of its word.
  bool isConvertiblePrimitive(const ZorvType& type) const override {
    if (type.getKind() != ZorvType::Kind::BASE) return false;
    const uint32_t word = type.valueWord();
    return word < CONVERTER_SLOTS && ((convertiblePrimitiveWords >> word) & 1u) != 0;
  }
  parser::Expression* getUnconvertedExpr(parser::Expression* expression) const override;
  void finish() override;
  ExprPtr createDefaultValue(const ZorvType& type, const WeakScope& scope) override;

 private:
  // How a parameter of the type is converted on entry; NONE when it is not.
  enum class ParamMode { NONE, PLAIN, GUARDED, ARRAY, CALLBACK };
  ParamMode paramModeOf(const ZorvType& type, bool untrusted) const;

  // ---- Conversion between two types ----
  void convertBetweenTypes(ExprPtr& expr, const ZorvType& target, Statements* newStmts, ConversionOpts opts);
  // `c != null ? f(E) : <absent>` typed as the optional target.
  void convertNullTested(ExprPtr& expr, const ZorvType& target, const ZorvType& base,
                         const std::function<void(ExprPtr&, const ZorvType&)>& inner);
  void convertViaRule(ExprPtr& expr, const ZorvType& source, const ZorvType& target);
  std::unique_ptr<parser::Statement> createEnumRangeCheck(parser::Expression* value, const ZorvType& target);
  // Math.imul(a, b) of the product a * b, typed int.
  ExprPtr multiplyAs32Bit(ExprPtr product);
  // Registers the type information that boxing into the wrapper type needs.
  void registerBoxingTypes(const ZorvType& wrapper);

  // ---- Synthesised functions ----
  void convertArrayViaFunction(ExprPtr& expr, const ZorvType& arrayType);
  void convertExternalToCallback(ExprPtr& expr, const ZorvType& callbackType);
  ExprPtr createApplyCall(const SymbolPtr& function, const ScopePtr& scope);
  SymbolPtr createCallbackConverterFunc(const ZorvType& callbackType);
  SymbolPtr createArrayConverterFunc(const ZorvType& arrayType);
  SymbolPtr getEnumRangeCheckFunc(const ZorvType& enumType);
  // A static function of the program-wide holder with an empty body; it joins the
  // holder when finish runs the queued tasks. An internal error after finish.
  parser::FunctionDeclaration* createHolderFunction(const ZorvType& functionType);

  // ---- Value tests of a variable ----
  ExprPtr createValueTypeTest(const SymbolPtr& variable, const ZorvType& type, const WeakScope& scope);
  ExprPtr createTypeofTest(const SymbolPtr& variable, const ZorvType& type, const WeakScope& scope);
  ExprPtr createConvertedEqualsTest(const SymbolPtr& variable, const ZorvType& type, const WeakScope& scope);

  // ---- Converted expressions ----
  // A mark on the node itself: a copy of it, or a later node at a freed node's
  // address, does not count as converted.
  void recordConverted(parser::Expression* expression);
  bool isConverted(parser::Expression* expression) const;
  // Converted, or a cast of a converted value.
  bool isConvertedValue(parser::Expression* expression) const;

  // An object literal stored as a dictionary becomes its backing object.
  void wrapDictionaryLiteral(ExprPtr& expr, const ZorvType& target);
  // A primitive value of its own type from code that may break the type: converted
  // unless it is a literal of the type's representation or converted already.
  void convertUntrusted(ExprPtr& expr, const ZorvType& type);

  // The value converted to the keyword type of the word, which has a converter.
  ExprPtr convertByWord(ExprPtr value, uint32_t word);
  // `value op constant`: the constant is an int literal of the given digits, whose
  // entry lives as long as the process.
  ExprPtr withConstant(parser::BinaryExpression::Op op, ExprPtr value, const common::Name::Entry& digits,
                       const ZorvType& type);

  const GlobalSymbolFinder& globalSymbolFinder;
  const WrapperManager& wrapperManager;
  const ITypeUtils& typeUtils;
  const CastChecker& castChecker;
  AstNodeCreator& astCreator;
  AstModifyHelper& astModifyHelper;
  const AstTransformUtils& astTransformUtils;
  IRttiGeneratorHelper& rttiHelper;
  const IEnumUtils& enumUtils;
  // Bit w is set when the keyword type of word w (its keyword number) has a converter.
  static constexpr size_t CONVERTER_SLOTS = 32;
  uint32_t converterWords = 0;
  // Bit w is set when the keyword type of word w is primitive, neither null nor void.
  uint32_t convertiblePrimitiveWords = 0;
  static_assert(CONVERTER_SLOTS <= 32, "one bit per keyword word");
  AstModifyHelper::QueuedTasks queuedTasks;
  bool finished = false;
  bool useStdLib;
  std::unordered_map<ZorvType, SymbolPtr> arrayConverterFuncs;
  std::unordered_map<ZorvType, SymbolPtr> callbackConverterFuncs;
  std::unordered_map<parser::ConversionRule*, SymbolPtr> conversionRuleFuncs;
  std::unordered_map<parser::EnumDeclaration*, SymbolPtr> enumRangeCheckFuncs;
};

}  // namespace conversion_detail

}  // namespace zorv::compiler
