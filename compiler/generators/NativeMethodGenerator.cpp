/*
 * Replaces the body of a native struct method with a single return that forwards the call to an
 * external member of the same name. An instance method forwards to the one field its class wraps,
 * a static one to the class's own declared name. The generator first collects what it needs and
 * gives up silently when something does not fit; only then does it clear the old body and change
 * the function's marks. The wrapped field is cached per class for the class's other methods.
 */
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/generators/INativeMethodGenerator.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolContainers.h"

namespace zorv::compiler {

namespace {

using parser::Expression;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

class NativeMethodGeneratorImpl final : public INativeMethodGenerator {
 public:
  NativeMethodGeneratorImpl(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                            AstModifyHelper& helper)
      : finder(finder), modifiers(modifiers), helper(helper), creator(helper.getNodeCreator()) {}

  void generateNativeMethodBody(parser::FunctionDeclaration* function) override {
    parser::BlockStatement* body = function->body.get();
    // Being native is not tested here, so the caller must pass only functions whose bodies may be
    // replaced.
    if (body == nullptr || !function->id || !astutils::declarations::ifStructMethod(function)) return;
    const bool isStatic = modifiers.fromNode(function).modifiers.test(parser::Modifiers::STATIC);
    // The new nodes take the scope of the first old statement if there is one, else the body's.
    // The shared pointer keeps it alive after the old statements are destroyed.
    const auto scope = body->body.empty() ? body->scope.lock() : body->body.front()->scope.lock();
    const auto* owner = global_annotation::getStructSymbol(function);
    if (owner == nullptr || !*owner || (*owner)->kind != symbol_table::Symbol::Kind::CLASS) return;
    const auto classSymbol = (*owner)->asClassShared();
    if (finder.isSystemBoolean(classSymbol.get())) return;
    const ZorvType returnType = global_annotation::getZorvType(function->returnType.get());

    SymbolPtr wrappedField;
    // A static method has no `this` to unwrap, so only an instance method depends on the class
    // having exactly one instance field.
    if (!isStatic) {
      wrappedField = findWrappedField(*classSymbol);
      if (!wrappedField) return;
    }

    // Every stop must come before the first change.
    std::vector<parser::FormalParameter*> params;
    for (const auto& param : function->params) {
      parser::FormalParameter* formal = parser::nodeutils::getFormalParameter(param.get());
      // The forwarding call passes parameters one to one, which a variadic parameter does not fit;
      // such a method keeps its body.
      if (formal == nullptr || formal->isVariadic) return;
      params.push_back(formal);
    }
    std::vector<std::unique_ptr<Expression>> arguments;
    for (parser::FormalParameter* formal : params) {
      arguments.push_back(helper.wrapByUnsafeCast(creator.createIdentifier(formal->symbol, scope), Types::EXTERNAL()));
    }

    std::unique_ptr<Expression> receiver;
    if (isStatic) {
      // For a static method `now` of class a.b.Clock the call becomes Clock.now(...).
      receiver = creator.createIdentifier(classDeclaredName(*classSymbol), true, scope, Types::EXTERNAL(), nullptr);
    } else {
      auto field =
          creator.createMemberExpression(creator.createThisExpr(classSymbol, scope), wrappedField, Types::NONE());
      // For an instance method the call becomes this.field.name(...), with the field cast to the
      // external type so that the member can be given by name, without a symbol.
      receiver = helper.wrapByUnsafeCast(std::move(field), Types::EXTERNAL());
    }
    auto callee = creator.createMemberExpression(std::move(receiver), function->id->name, Types::EXTERNAL());
    auto call = creator.createCallExpression(std::move(callee), std::move(arguments), returnType);
    auto statement = creator.createReturnStmt(std::move(call), scope, Types::NONE());

    body->body.clear();
    statement->parent = body;
    body->body.push_back(std::move(statement));
    annotation::markAsForceInline(function);
    annotation::markAsNonNative(function);
  }

 private:
  // The declared name of the class, not its qualified one.
  static std::string classDeclaredName(const symbol_table::Class& classSymbol) {
    const auto* node = static_cast<const parser::Node*>(classSymbol.node);
    if (parser::isa<parser::ClassDeclaration>(node)) {
      const auto* declaration = static_cast<const parser::ClassDeclaration*>(node);
      if (declaration->id) return declaration->id->name;
    }
    // Without a named class declaration the last part of the qualified name is used: a.b.Clock
    // gives Clock, and a name without a dot is taken whole.
    const auto dot = classSymbol.fqn.rfind('.');
    return dot == std::string::npos ? classSymbol.fqn : classSymbol.fqn.substr(dot + 1);
  }

  // The class's only instance field; null when it has none or several.
  SymbolPtr findWrappedField(const symbol_table::Class& classSymbol) {
    auto* declaration = static_cast<parser::Node*>(classSymbol.node);
    auto cached = cache.find(declaration);
    // Only a found field is stored, so a class without a single one is searched again on each
    // request.
    if (cached != cache.end() && cached->second) return cached->second;
    SymbolPtr found;
    for (const auto& member :
         classSymbol.iterateOverMembers(symbol_table::MemberedSymbol::IterateOverloadOpt::KEEP_SETS)) {
      const auto* node = static_cast<const parser::Node*>(member->node);
      if (node == nullptr || !parser::isa<parser::VariableDeclarator>(node)) continue;
      if (modifiers.fromNode(node).modifiers.test(parser::Modifiers::STATIC)) continue;
      // A second instance field makes the choice ambiguous, so the search ends with null and
      // leaves the cache untouched.
      if (found) return nullptr;
      found = member;
    }
    if (found) cache[declaration] = found;
    return found;
  }

  const GlobalSymbolFinder& finder;
  const NodeModifiersManager& modifiers;
  AstModifyHelper& helper;
  AstNodeCreator& creator;
  std::unordered_map<const parser::Node*, SymbolPtr> cache;
};

}  // namespace

std::unique_ptr<INativeMethodGenerator> INativeMethodGenerator::create(const GlobalSymbolFinder& finder,
                                                                       const NodeModifiersManager& modifiers,
                                                                       AstModifyHelper& helper) {
  return std::make_unique<NativeMethodGeneratorImpl>(finder, modifiers, helper);
}

}  // namespace zorv::compiler
