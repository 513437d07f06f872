#include "compiler/generators/IConversionGenerator.h"

#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

class ConversionGeneratorImpl final : public IConversionGenerator {
 public:
  void convert(std::unique_ptr<parser::Expression>& /*expr*/, const ZorvType& /*target*/,
               std::vector<std::unique_ptr<parser::Statement>>* /*newStmts*/, ConversionOpts /*opts*/) override {}
  void convertParamsOnEntry(const std::vector<std::unique_ptr<parser::Parameter>>& /*params*/,
                            parser::BlockStatement* /*body*/, size_t /*insertPos*/, ConversionOpts /*opts*/) override {}
  void autobox(std::unique_ptr<parser::Expression>& /*expr*/, const ZorvType& /*wrapperType*/) override {}
  void unbox(std::unique_ptr<parser::Expression>& /*expr*/) override {}
  void applyConverter(std::unique_ptr<parser::Expression>& /*expr*/, const ZorvType& /*type*/) override {}
  bool isConvertiblePrimitive(const ZorvType& type) const override {
    return type.isPrimitive() && !type.isNull() && !type.isVoid();
  }
  parser::Expression* getUnconvertedExpr(parser::Expression* /*expression*/) const override { return nullptr; }
  void finish() override {}
  std::unique_ptr<parser::Expression> createDefaultValue(const ZorvType& /*type*/,
                                                         const std::weak_ptr<symbol_table::Scope>& /*scope*/) override {
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<IConversionGenerator> IConversionGenerator::create(
    const GlobalSymbolFinder& /*finder*/, const WrapperManager& /*wrappers*/, const ITypeUtils& /*typeUtils*/,
    const CastChecker& /*castChecker*/, AstModifyHelper& /*helper*/, IRttiGeneratorHelper& /*rtti*/,
    const IEnumUtils& /*enumUtils*/) {
  return std::make_unique<ConversionGeneratorImpl>();
}

}  // namespace zorv::compiler
