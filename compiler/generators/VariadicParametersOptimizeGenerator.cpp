/*
 * Turns variadic parameters into plain array parameters, on the declaration side and at the places
 * that call or instantiate. The declaration entry point rewrites the function type annotation,
 * retypes the parameter and clears its variadic flag. The call and new entry points check the
 * callee's annotated type, then share one routine that gathers the extra arguments into an array
 * expression. Both sides derive the new signature from the same helper, so the declared parameter
 * and the packed argument agree on the array type.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/generators/IVariadicParametersOptimizeGenerator.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using parser::Expression;

class VariadicParametersOptimizeGeneratorImpl final : public IVariadicParametersOptimizeGenerator {
 public:
  explicit VariadicParametersOptimizeGeneratorImpl(AstNodeCreator& creator) : creator(creator) {}

  void transformVariadicFunction(parser::ConstructorDeclaration* constructor) override {
    // The check for a variadic parameter must come before the index is read, since the index is
    // cast to an unsigned type.
    const ZorvType type = TypeCreator::getTypeOfNode(constructor);
    if (type.getKind() != ZorvType::Kind::CALLABLE || !type.hasVariadicParam()) return;
    const auto index = static_cast<size_t>(type.getVariadicParamIndx());
    const ZorvType arrayParamType = toArrayParamFunctionType(type);
    // The function's own annotation is replaced even if the parameter list turns out to have no
    // entry at the index.
    global_annotation::insertType(constructor, arrayParamType);
    if (index >= constructor->params.size()) return;
    const ZorvType& arrayType = arrayParamType.getParamTypes(-1)->at(index);

    // A final parameter is wrapped in parameter modifiers; each level gets the type.
    parser::Parameter* param = constructor->params[index].get();
    while (parser::isa<parser::ParameterModifier>(param)) {
      global_annotation::insertType(param, arrayType);
      param = static_cast<parser::ParameterModifier*>(param)->wrapped.get();
    }
    if (param == nullptr || !parser::isa<parser::FormalParameter>(param)) return;
    auto* formal = static_cast<parser::FormalParameter*>(param);
    global_annotation::insertType(formal, arrayType);
    if (formal->type) global_annotation::insertType(formal->type.get(), arrayType);
    formal->isVariadic = false;
  }

  // Packs only if the callee's symbol leads to a constructor declaration node; a call through any
  // other symbol, such as a variable holding a function, keeps its separate arguments.
  void packVariadicCallArgs(parser::CallExpression* call) override {
    const auto& symbol = global_annotation::getSymbolOfDecl(call->callee.get());
    if (!symbol || symbol->node == nullptr || !parser::isa<parser::ConstructorDeclaration>(symbol->node)) return;
    if (!isPackable(call->callee.get())) return;
    packVariadicArgs(call, call->callee.get(), call->arguments);
  }

  void packVariadicNewArgs(parser::NewExpression* expression) override {
    if (!isPackable(expression->callee.get())) return;
    packVariadicArgs(expression, expression->callee.get(), expression->arguments);
  }

 private:
  // External functions are excluded, so their arguments stay separate.
  static bool isPackable(Expression* callee) {
    if (callee == nullptr) return false;
    const ZorvType& type = global_annotation::getZorvType(callee);
    return type.getKind() == ZorvType::Kind::CALLABLE && !type.isExternalOrExternalFunc() && type.hasVariadicParam();
  }

  // The variadic parameter (its element type) becomes an array parameter.
  static ZorvType toArrayParamFunctionType(const ZorvType& function) {
    const auto index = static_cast<size_t>(function.getVariadicParamIndx());
    ZorvType::TypeList params = *function.getParamTypes(-1);
    // For example, (string, ...int) becomes (string, int[]); the -1 passed below as the variadic
    // index leaves the new type without one, so a callee already packed is not packed again.
    params.at(index) = TypeCreator::createArrayType(params[index], 1, parser::VarianceKind::NONE);
    return TypeCreator::createFunctionType(function.getReturnType(),
                                           std::make_shared<const ZorvType::TypeList>(std::move(params)),
                                           function.getParamNames(), -1);
  }

  void packVariadicArgs(parser::Node* node, Expression* callee, std::vector<std::unique_ptr<Expression>>& arguments) {
    const ZorvType function = global_annotation::getZorvType(callee);
    const auto index = static_cast<size_t>(function.getVariadicParamIndx());
    const ZorvType packed = toArrayParamFunctionType(function);
    global_annotation::insertType(callee, packed);
    const auto paramTypes = packed.getParamTypes(-1);
    const ZorvType& arrayType = paramTypes->at(index);
    const size_t paramCount = paramTypes->size();

    // Arguments beyond the fixed parameters, from the variadic position on.
    const size_t count = arguments.size() + 1 >= paramCount ? arguments.size() + 1 - paramCount : 0;
    // With parameters (a, ...b, c), index is 1 and paramCount 3: five arguments give count 3, so
    // arguments 1 to 3 are packed and the last still goes to c. Two arguments give count 0 and an
    // empty array between them.
    const size_t first = std::min(index, arguments.size());
    std::vector<std::unique_ptr<Expression>> elements;
    elements.reserve(count);
    for (size_t i = first; i < first + count && i < arguments.size(); ++i) elements.push_back(std::move(arguments[i]));
    // The moved-out slots hold null pointers and must go before the array takes their place; both
    // bounds are clamped to the list's size to keep the iterators valid.
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(first),
                    arguments.begin() + static_cast<std::ptrdiff_t>(std::min(first + count, arguments.size())));
    auto array = creator.createArrayExpr(std::move(elements), arrayType, node->scope.lock());
    // The array takes the scope of the call or new node and needs that node as its parent.
    array->parent = node;
    arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(first), std::move(array));
  }

  // Not owned: it comes from the helper given to create() and must outlive this generator.
  AstNodeCreator& creator;
};

}  // namespace

std::unique_ptr<IVariadicParametersOptimizeGenerator> IVariadicParametersOptimizeGenerator::create(
    const GlobalSymbolFinder& /*finder*/, const WrapperManager& /*wrappers*/, AstModifyHelper& helper) {
  return std::make_unique<VariadicParametersOptimizeGeneratorImpl>(helper.getNodeCreator());
}

}  // namespace zorv::compiler
