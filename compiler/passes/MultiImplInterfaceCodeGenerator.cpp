// Bridge ("fork") methods of interfaces that a class implements several times
// with different generic arguments. Each method m of such an interface gets a
// bodiless fork method that takes one extra type-information parameter per
// generic parameter of the interface; every implementing class overrides it
// with a method that compares these parameters with the type information of the
// generic arguments of each of its implementations and calls the matching one.
// Calls through receivers whose generic arguments hold a generic parameter are
// redirected to the fork method and pass the receiver's type information.

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/passes/IMultiImplInterfaceCodeGenerator.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

namespace records = global_annotation;
using parser::CallExpression;
using parser::ClassDeclaration;
using parser::ConstructorDeclaration;
using parser::dyn_cast;
using parser::Expression;
using parser::FunctionDeclaration;
using parser::InterfaceDeclaration;
using parser::MemberExpression;
using parser::Statement;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
using ScopePtr = std::shared_ptr<symbol_table::Scope>;

// The function declarations among the members of a class or interface, in member order.
std::vector<FunctionDeclaration*> methodsOf(parser::Structure* structure) {
  // Built afresh on each call, so callers hold a snapshot: members added to the structure while
  // they loop over the result are not picked up. createForkMethods relies on this when it extends
  // an interface it is going through.
  std::vector<FunctionDeclaration*> methods;
  for (const auto& member : structure->body) {
    // The cast is applied to what getModified returns for the member, not to the member itself,
    // and whatever is not a function declaration is left out.
    if (auto* method = dyn_cast<FunctionDeclaration>(astutils::declarations::getModified(member.get())))
      methods.push_back(method);
  }
  return methods;
}

// Null when the symbol's node is not a function declaration.
FunctionDeclaration* functionOf(const symbol_table::Symbol* symbol) {
  return dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(symbol));
}

// The marked interfaces in tree order, so that the output does not depend on
// the order of the pointer-keyed set.
class _MarkedInterfacesCollector final : public parser::VisitorVisitChildrenByDefault {
 public:
  // Keeps a reference to the set, which must outlive the collector.
  explicit _MarkedInterfacesCollector(const MultiImplInterfaceInfo::InterfaceSet& marked) : marked(marked) {}

  using VisitorVisitChildrenByDefault::visit;
  // Does not descend into the interface. The set is only asked for membership, so the order of
  // `found` comes from the walk alone.
  void visit(InterfaceDeclaration* node) override {
    if (marked.contains(node)) found.push_back(node);
  }
  // Interfaces are declared at the top level or in modules only.
  void visit(ClassDeclaration*) override {}
  void visit(FunctionDeclaration*) override {}
  void visit(parser::ExpressionStatement*) override {}
  void visit(parser::VariableStatement*) override {}

  const MultiImplInterfaceInfo::InterfaceSet& marked;
  std::vector<InterfaceDeclaration*> found;
};

// Works in two steps that share forkMethods: createForkMethods fills it while it builds the
// methods, then the tree walk looks up each call's symbol in it. The walk also tracks the
// enclosing method and constructor, which redirectCall needs as the context of the type
// information it creates.
class MultiImplInterfaceCodeGeneratorImpl final : public IMultiImplInterfaceCodeGenerator,
                                                  public parser::VisitorVisitChildrenByDefault {
 public:
  // `info` is dereferenced here and must not be null. The generator owns none of these services,
  // so they have to outlive it.
  MultiImplInterfaceCodeGeneratorImpl(const GlobalSymbolFinder& finder, const ITypeUtils& typeUtils,
                                      MultiImplInterfaceInfo* info, AstModifyHelper& helper, IRttiGeneratorHelper& rtti)
      : finder(finder),
        typeUtils(typeUtils),
        info(*info),
        helper(helper),
        creator(helper.getNodeCreator()),
        rtti(rtti) {}

  // Fork methods are made for all programs before any call is visited, because a call in an early
  // program may refer to an interface declared in a later one.
  void generate(Programs& programs) override {
    createForkMethods(programs);
    // The walk redirects calls of methods that got a fork method, and only those.
    if (forkMethods.empty()) return;
    // The forwarding calls inside fork bodies refer to methods of classes, while the keys of
    // forkMethods are interface methods, so this walk leaves them as they are.
    for (auto& program : programs) visitNode(program.get());
  }

  using VisitorVisitChildrenByDefault::visit;

  // The previous value is put back on the way out, so that after a nested constructor the rest of
  // the outer one has its own context again.
  void visit(ConstructorDeclaration* node) override {
    ConstructorDeclaration* outer = std::exchange(currentConstructor, node);
    visitChildren(node);
    currentConstructor = outer;
  }

  void visit(FunctionDeclaration* node) override {
    // A function without a struct symbol does not become the current method: calls inside it keep
    // the enclosing method as their context.
    if (!records::hasStructSymbol(node)) {
      visitChildren(node);
      return;
    }
    FunctionDeclaration* outer = std::exchange(currentMethod, node);
    visitChildren(node);
    currentMethod = outer;
  }

  // Children go first, so calls nested in the receiver or in the arguments are redirected before
  // this one, and the type information appended by redirectCall is not walked.
  void visit(CallExpression* node) override {
    visitChildren(node);
    redirectCall(node);
  }

 private:
  // ---- Step A: fork methods ----

  void createForkMethods(Programs& programs) {
    if (info.getAllMultiImplInterfaces().empty()) return;
    _MarkedInterfacesCollector collector(info.getAllMultiImplInterfaces());
    for (auto& program : programs) collector.visitNode(program.get());
    for (InterfaceDeclaration* interface : collector.found) {
      for (FunctionDeclaration* method : methodsOf(interface)) {
        // A copy: creating overrides must not disturb the walk.
        const std::vector<symbol_table::Symbol*> children = records::getChildrenOverrideMethods(method);
        for (symbol_table::Symbol* child : children) {
          // Only overrides declared in classes lead to a fork method; children that are not
          // functions, have no owner or belong to an interface are passed by.
          FunctionDeclaration* childDecl = functionOf(child);
          if (childDecl == nullptr) continue;
          const auto* owner = records::getStructSymbol(childDecl);
          if (owner == nullptr || !*owner || (*owner)->kind != symbol_table::Symbol::Kind::CLASS) continue;
          auto classSymbol = (*owner)->asClassShared();
          // A class that implements I<A> and I<B> has two overrides of the same method m and so
          // turns up twice among the children. The first one creates the fork method, whose body
          // covers both, and the second is dropped here.
          if (!done.insert({classSymbol.get(), method}).second) continue;
          createGenericParamMethodFor(interface, method, classSymbol);
        }
      }
    }
  }

  // Adds the fork method of one interface method to one class, and the interface's own fork method
  // if this is the first class to need it. With two generic parameters, m(p) gets a fork of the
  // shape (p, info0, info1).
  void createGenericParamMethodFor(InterfaceDeclaration* interface, FunctionDeclaration* method,
                                   const std::shared_ptr<symbol_table::Class>& classSymbol) {
    const auto* genericParams =
        astutils::symbols::getGenericParameterNodesBlock(astutils::node_symbols::getSymbolOfNode(interface).get());
    const size_t typeInfoCount = genericParams != nullptr ? genericParams->size() : 0;
    const ZorvType methodType = TypeCreator::createFromSymbol(method->symbol);
    // Counted before the type is extended: this is the index of the first type-information
    // parameter, on which createForkBody bases its comparisons.
    const uint32_t paramCount = methodType.getFormalParamsNumber();
    ZorvType forkType = methodType;
    // Each round appends at the current end, so the parameter for generic argument i lands at
    // index paramCount + i.
    for (size_t i = 0; i < typeInfoCount; ++i) {
      forkType =
          TypeCreator::createFunctionTypeWithExtraParam(forkType, Types::EXTERNAL(), forkType.getFormalParamsNumber());
    }
    // A reference into the map, so the assignment below fills the entry. Later classes find it set
    // and override the same interface fork method.
    SymbolPtr& interfaceFork = forkMethods[method->symbol.get()];
    if (!interfaceFork) {
      interfaceFork =
          helper.createInterfaceMethodWithUniqId(forkType, astutils::node_symbols::getSymbolOfNode(interface));
    }
    FunctionDeclaration* interfaceForkDecl = functionOf(interfaceFork.get());
    // The method, the class symbol and the count are captured by value, so the callback does not
    // depend on the locals of this call.
    auto body = [this, method, classSymbol, paramCount](FunctionDeclaration* fork,
                                                        const AstModifyHelper::WeakScopePtr& scope) {
      return createForkBody(fork, scope.lock(), method, classSymbol, paramCount);
    };
    const SymbolPtr classFork = helper.createOverrideMethodWithUniqId(interfaceForkDecl, classSymbol, body);
    info.markAsForkMethod(functionOf(classFork.get()));
    info.markAsForkMethod(interfaceForkDecl);
  }

  // The class's own implementations of the interface method, in member order.
  static std::vector<FunctionDeclaration*> implementationsOf(const std::shared_ptr<symbol_table::Class>& classSymbol,
                                                             FunctionDeclaration* method) {
    // Inherited methods are not searched. The result is empty when the class symbol has no class
    // declaration as its node.
    std::vector<FunctionDeclaration*> found;
    auto* declaration = dyn_cast<ClassDeclaration>(tree_steps::nodeOf(classSymbol.get()));
    if (declaration == nullptr) return found;
    for (FunctionDeclaration* candidate : methodsOf(declaration)) {
      for (const SymbolPtr& parent : records::getParentOverrideMethods(candidate)) {
        // One match is enough: the break keeps a method from being listed twice, which would give
        // it two branches in the fork body.
        if (functionOf(parent.get()) == method) {
          found.push_back(candidate);
          break;
        }
      }
    }
    return found;
  }

  // return this.f(p1, ..., pn);
  std::unique_ptr<Statement> forwardTo(FunctionDeclaration* fork, FunctionDeclaration* target, uint32_t paramCount,
                                       const ScopePtr& scope) {
    // Passes on only the leading paramCount parameters. For a fork (p, info0, info1) with
    // paramCount 1 the call is this.f(p), and the type information stops here.
    std::vector<std::unique_ptr<Expression>> arguments;
    for (uint32_t i = 0; i < paramCount && i < fork->params.size(); ++i) {
      arguments.push_back(helper.createRefToParam(fork->params[i].get(), scope));
    }
    auto call =
        creator.createCallExpressionOfMemberSymViaThis(target->symbol, std::move(arguments), scope, Types::NONE());
    return creator.createReturnStmt(std::move(call), scope, Types::NONE());
  }

  std::unique_ptr<parser::BlockStatement> createForkBody(FunctionDeclaration* fork, const ScopePtr& scope,
                                                         FunctionDeclaration* method,
                                                         const std::shared_ptr<symbol_table::Class>& classSymbol,
                                                         uint32_t paramCount) {
    // A single implementation needs no test and is called directly. With several, each one gets a
    // branch guarded by its own generic arguments.
    const std::vector<FunctionDeclaration*> implementations = implementationsOf(classSymbol, method);
    std::vector<std::unique_ptr<Statement>> statements;
    if (implementations.size() == 1) {
      statements.push_back(forwardTo(fork, implementations.front(), paramCount, scope));
    } else if (implementations.size() > 1) {
      // The branches are made in order and chained from the last one back.
      std::vector<std::unique_ptr<parser::IfStatement>> branches;
      for (FunctionDeclaration* implementation : implementations) {
        // The interface type as this method implements it, for example I<int, string>; its
        // arguments are what the branch tests for.
        const ZorvType& implemented = records::getParentGenericStructTypeOfMethod(implementation);
        const auto& arguments = implemented.getGenericArgs();
        if (!arguments || arguments->empty()) continue;
        std::unique_ptr<Expression> condition;
        // For I<int, string> and paramCount 1, j = 0 compares parameter 1 with the information of
        // int and j = 1 compares parameter 2 with that of string. Both tests are joined by AND, so
        // every argument has to match.
        for (size_t j = 0; j < arguments->size() && paramCount + j < fork->params.size(); ++j) {
          auto test = creator.createBinaryExpression(
              parser::BinaryExpression::Op::EQ, helper.createRefToParam(fork->params[paramCount + j].get(), scope),
              rtti.createRttiExpr((*arguments)[j].type, scope, nullptr), Types::BOOLEAN());
          if (condition) {
            condition = creator.createLogicalExpression(parser::LogicalExpression::Op::AND, std::move(condition),
                                                        std::move(test), Types::NONE());
          } else {
            condition = std::move(test);
          }
        }
        // No test was made because the fork has no parameter beyond paramCount; an if statement
        // cannot be built without a condition.
        if (!condition) continue;
        std::vector<std::unique_ptr<Statement>> consequent;
        consequent.push_back(forwardTo(fork, implementation, paramCount, scope));
        branches.push_back(
            creator.createIfStmt(std::move(condition), creator.createBlockStmt(std::move(consequent), scope), nullptr));
      }
      if (branches.empty()) {
        // Nothing tells the implementations apart: the first one answers.
        statements.push_back(forwardTo(fork, implementations.front(), paramCount, scope));
      } else {
        // With branches b0, b1 and b2 the chain starts as b2, becomes the else of b1, and that
        // becomes the else of b0. The result tests b0 first, which keeps member order.
        std::unique_ptr<parser::IfStatement> chain = std::move(branches.back());
        branches.pop_back();
        while (!branches.empty()) {
          std::unique_ptr<parser::IfStatement> previous = std::move(branches.back());
          branches.pop_back();
          // The branches were created without an else part, so the parent link is set by hand, and
          // before the move below empties `chain`.
          chain->parent = previous.get();
          previous->alternate = std::move(chain);
          chain = std::move(previous);
        }
        statements.push_back(std::move(chain));
      }
    }
    return creator.createBlockStmt(std::move(statements), scope);
  }

  // ---- Step B: calls ----

  void redirectCall(CallExpression* call) {
    // Turns r.m(x) into a call of the fork method when r's type is, say, I<T>. Each early return
    // leaves the call untouched, and nothing is changed until all the checks have passed.
    auto* callee = dyn_cast<MemberExpression>(call->callee.get());
    if (callee == nullptr || callee->computed) return;
    const SymbolPtr called = records::getSymbolOfDecl(callee);
    if (!called) return;
    // The lookup is by the symbol the callee refers to. A call through a class-typed receiver that
    // refers to the class's own method is not found and stays direct.
    const auto fork = forkMethods.find(called.get());
    if (fork == forkMethods.end()) return;

    ZorvType receiverType = records::getZorvType(callee->object.get());
    // A receiver of type T extends I<U> has its useful arguments on the constraint, not on T. The
    // first constraint that is the interface declaring the called method, or a child of it, takes
    // the place of the receiver type.
    if (receiverType.getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
      const auto* owner = records::getStructSymbol(functionOf(called.get()));
      symbol_table::Struct* interface = owner != nullptr ? owner->get() : nullptr;
      for (const ZorvType& constraint : genericParameterConstraintTypes(receiverType, finder)) {
        if (interface == nullptr || constraint.getKind() != ZorvType::Kind::STRUCT) continue;
        symbol_table::Struct* constraintStruct = constraint.getStructSymbol().get();
        if (constraintStruct == interface || constraintStruct->isChildOf(interface)) {
          receiverType = constraint;
          break;
        }
      }
    }
    // With concrete arguments such as I<string> the call keeps its original target; I<T> goes on.
    // `arguments` refers into receiverType, which must not be reassigned from here on.
    const auto& arguments = receiverType.getGenericArgs();
    if (!arguments || arguments->empty() || !typeUtils.containsGenericParam(receiverType)) return;

    ZorvType calleeType = records::getZorvType(callee);
    const ScopePtr scope = call->scope.lock();
    // The method takes precedence over the constructor; the context is null for a call outside
    // both.
    parser::Declaration* context = currentMethod != nullptr ? static_cast<parser::Declaration*>(currentMethod)
                                                            : static_cast<parser::Declaration*>(currentConstructor);
    // The information goes after the existing arguments in the order of the generic arguments, so
    // m(x) on I<T, U> becomes m(x, info of T, info of U). This matches the parameter order built
    // in createGenericParamMethodFor and relies on the call already holding an argument for each
    // original parameter.
    for (const GenericArgType& argument : *arguments) {
      auto typeInfo = rtti.createRttiExpr(argument.type, scope, context);
      typeInfo->parent = call;
      call->arguments.push_back(std::move(typeInfo));
      // Extends the type noted at this call site rather than taking the fork's declared type, so
      // what the site already knows about the other parameters and the result is kept.
      calleeType = TypeCreator::createFunctionTypeWithExtraParam(calleeType, Types::EXTERNAL(),
                                                                 calleeType.getFormalParamsNumber());
    }
    const SymbolPtr& forkSymbol = fork->second;
    auto property =
        creator.createIdentifier(false, callee->scope.lock(), TypeCreator::createFromSymbol(forkSymbol), forkSymbol);
    property->parent = callee;
    // Only the property is replaced; the receiver expression stays in place. The old identifier is
    // destroyed here, so no pointer to it may be used afterwards.
    callee->property = std::move(property);
    // The type and the symbol have to change together with the property, or the callee would still
    // be annotated as the original method. Since the fork's symbol is not a key of forkMethods, a
    // second visit would not add the arguments again.
    records::insertType(callee, calleeType);
    records::resetSymbolNodeRefersTo(callee, forkSymbol);
  }

  const GlobalSymbolFinder& finder;
  const ITypeUtils& typeUtils;
  MultiImplInterfaceInfo& info;
  AstModifyHelper& helper;
  AstNodeCreator& creator;
  IRttiGeneratorHelper& rtti;
  // Interface method -> its fork method in the interface.
  std::unordered_map<symbol_table::Symbol*, SymbolPtr> forkMethods;
  // (class, interface method) pairs that have their fork method; looked up only.
  std::set<std::pair<symbol_table::Class*, FunctionDeclaration*>> done;
  // Both are null outside a constructor or method and are maintained only by the two visit
  // overrides above.
  ConstructorDeclaration* currentConstructor = nullptr;
  FunctionDeclaration* currentMethod = nullptr;
};

}  // namespace

std::unique_ptr<IMultiImplInterfaceCodeGenerator> IMultiImplInterfaceCodeGenerator::create(
    const GlobalSymbolFinder& finder, const ITypeUtils& typeUtils, MultiImplInterfaceInfo* info,
    AstModifyHelper& helper, IRttiGeneratorHelper& rtti) {
  return std::make_unique<MultiImplInterfaceCodeGeneratorImpl>(finder, typeUtils, info, helper, rtti);
}

}  // namespace zorv::compiler
