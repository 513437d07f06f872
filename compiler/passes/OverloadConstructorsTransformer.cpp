/*
 * Lowers overloaded constructors: a used class with two or more used constructors keeps one
 * parameterless constructor with an empty body, and the statements of each used constructor move
 * into a free function that takes the object as self and returns it. InitFunctionsInserter makes
 * these functions for all programs first and records them in InitFuncsInfo. CallReplacer then
 * walks the programs again and redirects new expressions and chaining calls with that record. The
 * order matters because a call may stand in a program walked before the class it names. The first
 * walk also updates the usage marks in DceResult that the second one obeys.
 */
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/passes/IOverloadConstructorsTransformer.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace parser;
using symbol_table::Symbol;
using SymbolPtr = std::shared_ptr<Symbol>;

namespace {

// The name under which a class symbol holds its constructors; convertClass looks the overload set
// up by it.
constexpr const char* CONSTRUCTOR_NAME = "<this>";
constexpr const char* SELF_NAME = "self";

// What the conversion of the classes hands to the rewriting of the calls.
struct InitFuncsInfo {
  // The init function of each converted constructor.
  std::unordered_map<ConstructorDeclaration*, FunctionDeclaration*> ctorToInitFunc;
  // The same functions as the values above, kept as a set so that a walk standing in a function
  // can ask whether it is an init function, and so whether the object is called self or this.
  std::unordered_set<FunctionDeclaration*> initFuncs;
  // The constructor without parameters that a converted class keeps.
  std::unordered_map<ClassDeclaration*, ConstructorDeclaration*> classToNoArgCtor;
};

Node* nodeOf(const Symbol* symbol) { return symbol != nullptr ? static_cast<Node*>(symbol->node) : nullptr; }

// Callers pass the symbol of any callee, null included: a null symbol gives a null node, which isa
// has to turn down here.
ConstructorDeclaration* constructorOf(const Symbol* symbol) {
  Node* node = nodeOf(symbol);
  return isa<ConstructorDeclaration>(node) ? static_cast<ConstructorDeclaration*>(node) : nullptr;
}

// The class declaration that owns the constructor, or null.
ClassDeclaration* classOf(const ConstructorDeclaration* constructor) {
  const auto* owner = global_annotation::getStructSymbol(constructor);
  if (owner == nullptr || !*owner) return nullptr;
  Node* node = nodeOf(owner->get());
  return isa<ClassDeclaration>(node) ? static_cast<ClassDeclaration*>(node) : nullptr;
}

// The type of an init function: the constructor's, with the object first.
ZorvType initFuncTypeOf(const ZorvType& constructorType) {
  // The 0 is the position of self. convertConstructor and CallReplacer count on it: params.at(0)
  // is the object, and constructor parameter i is init function parameter i + 1.
  return TypeCreator::createFunctionTypeWithExtraParam(constructorType, constructorType.getReturnType(), SELF_NAME, 0);
}

// Rewrites a constructor body moved into an init function: parameters become the
// init function's, this and super become self, and returns give self back.
class SymbolReplacer final : public VisitorVisitChildrenByDefault {
 public:
  using ParamsMap = std::unordered_map<SymbolPtr, SymbolPtr>;

  // Both pointers are borrowed from locals of convertConstructor and must outlive the walk. Slots
  // are tracked because a node is replaced by assigning to the unique_ptr that owns it.
  SymbolReplacer(const ParamsMap* paramsMap, const SymbolPtr* selfSymbol, AstNodeCreator& creator)
      : paramsMap(paramsMap), selfSymbol(selfSymbol), creator(creator) {
    trackExprSlots = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(Identifier* node) override {
    // Declaring identifiers keep their symbol; only references are redirected, and only when the
    // innermost tracked slot is the one that owns this node, since replace writes to that slot.
    if (!node->isReference() || !inSlot(node)) return;
    auto found = paramsMap->find(global_annotation::getSymbolOfDecl(node));
    if (found != paramsMap->end()) replace(node, found->second);
  }

  void visit(ThisExpression* node) override { replaceUnlessChainingCallee(node); }
  void visit(SuperExpression* node) override { replaceUnlessChainingCallee(node); }

  // An init function has to return the object on each path, as its call stands where the new
  // expression stood. So "return;" becomes "return self;", and "return f(x);" becomes "return
  // (f(x), self);", which still evaluates f(x) for its effects.
  void visit(ReturnStatement* node) override {
    visitChildren(node);
    // A return inside a function expression belongs to that function and keeps its value. Its
    // children were still visited, so parameters and this are replaced there too.
    if (inFuncExpr) return;
    auto self = creator.createIdentifier(*selfSymbol, node->scope.lock());
    if (!node->argument) {
      self->parent = node;
      node->argument = std::move(self);
      return;
    }
    std::vector<std::unique_ptr<Expression>> parts;
    parts.push_back(std::move(node->argument));
    parts.push_back(std::move(self));
    auto sequence = creator.createSequenceExpr(std::move(parts));
    sequence->parent = node;
    node->argument = std::move(sequence);
  }

  void visit(FunctionExpression* node) override {
    // The old value is restored rather than set to false, so that leaving an inner function
    // expression does not end the outer one.
    bool saved = std::exchange(inFuncExpr, true);
    visitChildren(node);
    inFuncExpr = saved;
  }

 private:
  bool inSlot(const Expression* node) const { return !exprSlots.empty() && exprSlots.back()->get() == node; }

  void replace(Expression* node, const SymbolPtr& symbol) {
    // Scope and parent are read from the old node first, because the assignment to the slot
    // destroys it. Callers must not touch the node afterwards.
    auto identifier = creator.createIdentifier(symbol, node->scope.lock());
    identifier->parent = node->parent;
    *exprSlots.back() = std::move(identifier);  // destroys the node
  }

  // The callee of a chaining call this(...) or super(...) refers to a constructor.
  void replaceUnlessChainingCallee(Expression* node) {
    if (!inSlot(node)) return;
    // Such a callee has a constructor as its symbol. It stays as it is for CallReplacer, which
    // needs that symbol to find the init function and the node kind to tell super(...) from
    // this(...).
    if (constructorOf(global_annotation::getSymbolOfDecl(node).get()) != nullptr) return;
    replace(node, *selfSymbol);
  }

  const ParamsMap* paramsMap;
  const SymbolPtr* selfSymbol;
  AstNodeCreator& creator;
  bool inFuncExpr = false;
};

// Converts every used class with two or more used constructors: the bodies move
// into init functions of the holder classes, the class keeps one empty
// constructor without parameters.
class InitFunctionsInserter final : public VisitorVisitChildrenByDefault {
 public:
  InitFunctionsInserter(AstModifyHelper& helper, DceResult* dceResult)
      : creator(helper.getNodeCreator()),
        transformUtils(helper.getTransformUtils()),
        helper(helper),
        dceResult(dceResult) {}

  using VisitorVisitChildrenByDefault::visit;

  void visit(ModuleDeclaration* node) override {
    if (dceResult->isUsed(static_cast<const ModuleDeclaration*>(node))) visitChildren(node);
  }
  void visit(ClassDeclaration* node) override { convertClass(node); }
  // The walk stops at these four kinds of statement, so a class declared inside a function body is
  // not looked for.
  void visit(FunctionDeclaration* /*node*/) override {}
  void visit(VariableStatement* /*node*/) override {}
  void visit(ExternalStatement* /*node*/) override {}
  void visit(ExpressionStatement* /*node*/) override {}

  AstModifyHelper::QueuedTasks tasks;
  InitFuncsInfo info;

 private:
  bool isUsed(Node* node) const { return dceResult->isUsed(node); }

  // Example: with used constructors C() and C(a), both bodies move into init functions and C()
  // stays, emptied. With used C(a) and C(a, b) and no parameterless one, both move and an empty
  // C() is added.
  void convertClass(ClassDeclaration* node) {
    if (!isUsed(node)) return;
    auto classSymbol = astutils::node_symbols::getSymbolOfNode(node);
    if (!classSymbol) return;
    // A class's own constructors only: a base's are converted with the base.
    SymbolPtr overloads = classSymbol->lookupPropertyLocally(CONSTRUCTOR_NAME);
    if (!overloads || overloads->kind != Symbol::Kind::OVERLOAD || overloads->getLocalOverloadedFuncs().empty()) {
      return;
    }

    std::vector<ConstructorDeclaration*> used;
    ConstructorDeclaration* noArg = nullptr;
    for (const SymbolPtr& function : overloads->getLocalOverloadedFuncs()) {
      ConstructorDeclaration* constructor = constructorOf(function.get());
      if (constructor == nullptr) continue;
      if (isUsed(constructor)) used.push_back(constructor);
      // A parameterless constructor is picked even when unused, so that the class does not get a
      // second one with the same signature.
      if (noArg == nullptr && constructor->params.empty()) noArg = constructor;
    }
    // With fewer than two used constructors the class keeps them as they are, and calls to them
    // are later left alone because they have no entry in ctorToInitFunc.
    if (used.size() < 2) return;

    // Converting comes before the kept constructor is settled: if that one is itself used, its
    // statements have moved to an init function by then and its body is already empty.
    for (ConstructorDeclaration* constructor : used) convertConstructor(node, constructor);

    if (noArg == nullptr) {
      auto scope = node->body.empty() ? transformUtils.getInternalScopeOf(static_cast<Structure*>(node))
                                      : node->body.front()->scope.lock();
      auto body = creator.createBlockStmt({}, scope);
      auto constructor = creator.createNoArgConstructorDecl(std::move(body), classSymbol, scope);
      noArg = constructor.get();
      constructor->parent = node;
      node->body.push_back(std::move(constructor));
      // The new constructor also joins the overload set of the class symbol, so that the set
      // matches the members of the class.
      auto* set = static_cast<symbol_table::Overloaded*>(overloads.get());
      SymbolPtr symbol = astutils::node_symbols::getSymbolOfNode(static_cast<Symboled*>(noArg));
      set->localFuncs.insert_back(symbol);  // no effect when present
      dceResult->markAsUsed(noArg);
    } else if (!isUsed(noArg)) {
      dceResult->markAsUsed(noArg);
      // Nothing used this constructor before, but from now on each rewritten new expression runs
      // it. Its old statements are dropped, or they would run ahead of the init function's.
      noArg->body = emptyBodyFor(noArg);
    }
    info.classToNoArgCtor.emplace(node, noArg);
  }

  std::unique_ptr<BlockStatement> emptyBodyFor(ConstructorDeclaration* constructor) {
    auto body = creator.createBlockStmt({}, constructor->scope.lock()->createChildScope(""));
    body->parent = constructor;
    return body;
  }

  void convertConstructor(ClassDeclaration* node, ConstructorDeclaration* constructor) {
    // The type is taken while the constructor is still whole. The function's parameters come from
    // this type, with self first.
    const ZorvType type = initFuncTypeOf(TypeCreator::getTypeOfNode(constructor));
    const auto holder = astutils::declarations::ifInModuleFile(node) ? AstModifyHelper::HolderType::GLOBAL
                                                                     : AstModifyHelper::HolderType::MAIN_FILE;
    // Each function gets its own entry for the work its creation puts off; transform runs the
    // entries once all programs have been walked.
    tasks.emplace_back();
    FunctionDeclaration* function =
        helper.createFreeEmptyBodyInternalFunc(holder, type, Maybe<DceResult*>(dceResult), &tasks.back());

    function->body = std::move(constructor->body);
    BlockStatement* block = function->body.get();
    block->parent = function;
    // CallReplacer skips unused functions, so without this mark the calls inside the moved body
    // would not be rewritten.
    dceResult->markAsUsed(function);

    SymbolReplacer::ParamsMap paramsMap;
    // The moved statements still refer to the constructor's parameter symbols. For C(a, b) the
    // function is F(self, a, b), so i = 1 maps a and i = 2 maps b; index 0 is self and has no
    // counterpart.
    for (size_t i = 1; i < function->params.size() && i - 1 < constructor->params.size(); ++i) {
      paramsMap.emplace(astutils::node_symbols::getSymbolOfNode(constructor->params[i - 1].get()),
                        astutils::node_symbols::getSymbolOfNode(function->params[i].get()));
    }
    const SymbolPtr self = astutils::node_symbols::getSymbolOfNode(function->params.at(0).get());
    SymbolReplacer replacer(&paramsMap, &self, creator);
    // The replacement runs before the closing return is appended. Otherwise ReturnStatement
    // handling would turn that one into "return (self, self)".
    replacer.visitChildren(block);

    auto blockScope = transformUtils.getInternalScopeOf(block);
    // Covers a body that runs to its end without a return. It is appended even after a body that
    // already ends in one.
    auto finalReturn = creator.createReturnStmt(creator.createIdentifier(self, blockScope), blockScope, Types::NONE());
    finalReturn->parent = block;
    block->body.push_back(std::move(finalReturn));

    info.ctorToInitFunc.emplace(constructor, function);
    info.initFuncs.insert(function);

    // The constructor lost its body to the function above and gets a fresh one, as the
    // parameterless one stays in the class.
    constructor->body = emptyBodyFor(constructor);

    auto functionScope = function->scope.lock();
    // The block's scope came along from the constructor. It is hung below the function's scope, so
    // that lookups going outward pass through the init function and no longer through the
    // constructor.
    if (blockScope && functionScope && blockScope->parent.lock() != functionScope)
      blockScope->changeParentTo(functionScope);

    // A constructor with parameters has no callers left once the calls are rewritten. The
    // parameterless one keeps its mark because the rewritten calls still construct with it.
    if (!constructor->params.empty()) dceResult->usedNodes.erase(constructor);
  }

  AstNodeCreator& creator;
  const AstTransformUtils& transformUtils;
  AstModifyHelper& helper;
  DceResult* dceResult;
};

// Rewrites what still calls a converted constructor: new C(args) becomes
// F(new C(), args), and a chaining call passes the object under construction.
class CallReplacer final : public VisitorVisitChildrenByDefault {
 public:
  CallReplacer(AstModifyHelper& helper, DceResult* dceResult, const InitFuncsInfo* info)
      : creator(helper.getNodeCreator()), helper(helper), dceResult(dceResult), info(info) {
    trackExprSlots = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(ModuleDeclaration* node) override {
    if (!dceResult->isUsed(static_cast<const ModuleDeclaration*>(node))) return;
    for (auto& statement : node->body) visitNode(statement);
  }

  void visit(ClassDeclaration* node) override {
    for (auto& member : node->body) visitNode(member);
  }

  // The body gets the statement loop, so that statements taken out of the
  // arguments of a chaining call land before the call's statement.
  void visit(ConstructorDeclaration* node) override {
    // This skips the converted constructors with parameters, whose marks the first walk removed.
    if (!dceResult->isUsed(node)) return;
    for (auto& param : node->params) visitNode(param.get());
    if (!node->body) return;
    // Inside a real constructor this exists, so a chaining call to an unconverted constructor can
    // stay; null tells rewriteChainingCall so.
    FunctionDeclaration* saved = std::exchange(currentInitFunc, nullptr);
    statementLoop(node->body.get());
    currentInitFunc = saved;
  }

  void visit(FunctionDeclaration* node) override {
    if (!dceResult->isUsed(node) || !node->body) return;
    FunctionDeclaration* saved = std::exchange(currentInitFunc, isInitFunc(node) ? node : nullptr);
    statementLoop(node->body.get());
    currentInitFunc = saved;
  }

  void visit(NewExpression* node) override {
    // Children come first: in new C(new D(1)) the inner expression is rewritten while its slot is
    // still in this node, before rewriteNew moves the arguments out and destroys the node.
    visitChildren(node);
    rewriteNew(node);
  }

  void visit(CallExpression* node) override {
    visitChildren(node);
    rewriteChainingCall(node);
  }

 private:
  bool isInitFunc(FunctionDeclaration* function) const { return info->initFuncs.contains(function); }

  FunctionDeclaration* initFuncOf(ConstructorDeclaration* constructor) const {
    auto found = info->ctorToInitFunc.find(constructor);
    return found != info->ctorToInitFunc.end() ? found->second : nullptr;
  }

  // Statements are addressed by index: inserting moves the others.
  void statementLoop(BlockStatement* body) {
    // Pending statements belong to the body being walked. A function body nested in a statement
    // starts with an empty list, and the outer list is put back at the end.
    auto saved = std::exchange(stmtsToInsert, {});
    size_t n = body->body.size();
    for (size_t i = 0; i < n && i < body->body.size(); ++i) {
      visitNode(body->body[i]);
      if (stmtsToInsert.empty()) continue;
      const size_t k = stmtsToInsert.size();
      for (auto& statement : stmtsToInsert) statement->parent = body;
      body->body.insert(body->body.begin() + static_cast<std::ptrdiff_t>(i),
                        std::make_move_iterator(stmtsToInsert.begin()), std::make_move_iterator(stmtsToInsert.end()));
      stmtsToInsert.clear();
      // Steps over the inserted statements to the one just visited, so that neither is visited
      // again. With i = 1, n = 3 and k = 2, the visited statement moves to index 3, i becomes 3
      // and n becomes 5, and the loop goes on at index 4.
      i += k;
      n += k;
    }
    stmtsToInsert = std::move(saved);
  }

  void rewriteNew(NewExpression* node) {
    if (!node->callee) return;
    ConstructorDeclaration* constructor = constructorOf(global_annotation::getSymbolOfDecl(node->callee.get()).get());
    if (constructor == nullptr) return;
    FunctionDeclaration* function = initFuncOf(constructor);
    if (function == nullptr) return;
    ClassDeclaration* classDecl = classOf(constructor);
    // The entry exists for each class with a converted constructor, since convertClass adds it
    // after converting; at() would throw if that rule were broken.
    ConstructorDeclaration* noArg = info->classToNoArgCtor.at(classDecl);

    auto scope = node->scope.lock();
    std::vector<std::unique_ptr<Expression>> arguments;
    // This inner new expression may name a constructor that has an init function itself. It is
    // made after the children were visited, so it is not wrapped a second time.
    arguments.push_back(
        creator.createNewExpr(astutils::node_symbols::getSymbolOfNode(static_cast<Symboled*>(noArg)), {}, scope));
    for (auto& argument : node->arguments) arguments.push_back(std::move(argument));
    // The call takes the type of the new expression it replaces, so the surrounding expression
    // sees no change: new C(5) becomes F(new C(), 5), and F returns the object.
    auto call = creator.createCallExpression(
        creator.createIdentifier(astutils::node_symbols::getSymbolOfNode(static_cast<Symboled*>(function)), scope),
        std::move(arguments), global_annotation::getZorvType(node));
    call->parent = node->parent;
    *exprSlots.back() = std::move(call);  // destroys the new expression
  }

  // A converted target is called through its init function: super(x) becomes F(self, x) or F(this,
  // x). An unconverted target stays a constructor and needs a change only when the call now stands
  // in an init function, where it becomes a "call" on the constructor with self first.
  void rewriteChainingCall(CallExpression* node) {
    if (!node->callee) return;
    SymbolPtr symbol = global_annotation::getSymbolOfDecl(node->callee.get());
    ConstructorDeclaration* constructor = constructorOf(symbol.get());
    if (constructor == nullptr) return;
    auto scope = node->scope.lock();

    if (FunctionDeclaration* function = initFuncOf(constructor)) {
      for (auto& argument : node->arguments) {
        if (global_annotation::isAuxFullInlineFuncCall(argument.get())) {
          helper.extractAuxFullInlinedFunction(&argument, &stmtsToInsert);
        }
      }
      // Has to be read before the callee is replaced, as the new identifier no longer tells super
      // from this.
      const bool isSuper = isa<SuperExpression>(node->callee);
      auto callee =
          creator.createIdentifier(astutils::node_symbols::getSymbolOfNode(static_cast<Symboled*>(function)), scope);
      callee->parent = node;
      node->callee = std::move(callee);
      auto object = objectUnderConstruction(node, scope);
      object->parent = node;
      // Only super needs this. With this(...) the object's own class is the one converted, and its
      // kept constructor has already run on the object. The object is cloned because each copy
      // needs its own parent. The statement is queued after those taken out of the arguments and
      // runs after them.
      if (isSuper) queueBaseNoArgConstructorRun(constructor, object->clone(), scope);
      node->arguments.insert(node->arguments.begin(), std::move(object));
      return;
    }

    if (currentInitFunc == nullptr) return;
    const ZorvType type = initFuncTypeOf(TypeCreator::createFromSymbol(symbol));
    auto callee = creator.createMemberExpression(creator.createIdentifier(symbol, scope), "call", type);
    callee->parent = node;
    node->callee = std::move(callee);
    auto self =
        creator.createIdentifier(astutils::node_symbols::getSymbolOfNode(currentInitFunc->params.at(0).get()), scope);
    self->parent = node;
    node->arguments.insert(node->arguments.begin(), std::move(self));
  }

  // self in an init function, this in any other method or constructor: the
  // nearest enclosing one decides.
  std::unique_ptr<Expression> objectUnderConstruction(Node* node, const AstNodeCreator::ScopePtr& scope) {
    // Function expressions are passed over on the way up, so a call inside one uses the object of
    // the function or constructor around it. With neither around it, or with no owning class, the
    // object is a null literal.
    for (Node* up = node->parent; up != nullptr; up = up->parent) {
      if (isa<FunctionDeclaration>(up)) {
        auto* function = static_cast<FunctionDeclaration*>(up);
        if (isInitFunc(function)) {
          return creator.createIdentifier(astutils::node_symbols::getSymbolOfNode(function->params.at(0).get()), scope);
        }
        return thisOf(function, scope);
      }
      if (isa<ConstructorDeclaration>(up)) return thisOf(static_cast<ConstructorDeclaration*>(up), scope);
    }
    return creator.createNullLiteral(scope);
  }

  std::unique_ptr<Expression> thisOf(const Declaration* declaration, const AstNodeCreator::ScopePtr& scope) {
    const auto* owner = global_annotation::getStructSymbol(declaration);
    if (owner == nullptr || !*owner) return creator.createNullLiteral(scope);
    return creator.createThisExpr(*owner, scope);
  }

  // The init function of a base constructor runs on an object that the base's
  // own constructor never saw: the base's kept constructor without parameters,
  // which receives the base's field initialisation, runs on it first.
  void queueBaseNoArgConstructorRun(ConstructorDeclaration* constructor, std::unique_ptr<Node> object,
                                    const AstNodeCreator::ScopePtr& scope) {
    auto found = info->classToNoArgCtor.find(classOf(constructor));
    if (found == info->classToNoArgCtor.end()) return;
    SymbolPtr noArg = astutils::node_symbols::getSymbolOfNode(static_cast<Symboled*>(found->second));
    const ZorvType type = initFuncTypeOf(TypeCreator::createFromSymbol(noArg));
    auto callee = creator.createMemberExpression(creator.createIdentifier(noArg, scope), "call", type);
    std::vector<std::unique_ptr<Expression>> arguments;
    // The clone comes typed as a Node; the cast holds because the caller cloned an Expression.
    // Ownership passes from object to the argument list.
    arguments.emplace_back(static_cast<Expression*>(object.release()));
    auto call = creator.createCallExpression(std::move(callee), std::move(arguments), Types::NONE());
    // The statement has no parent yet; statementLoop sets it when it inserts the statement before
    // the one being visited.
    stmtsToInsert.push_back(creator.createExprStmt(std::move(call)));
  }

  AstNodeCreator& creator;
  AstModifyHelper& helper;
  DceResult* dceResult;
  const InitFuncsInfo* info;
  std::vector<std::unique_ptr<Statement>> stmtsToInsert;
  // The init function whose body is being walked, or null in any other function or constructor. It
  // is saved and restored around each body.
  FunctionDeclaration* currentInitFunc = nullptr;
};

class OverloadConstructorsTransformerImpl final : public IOverloadConstructorsTransformer {
 public:
  OverloadConstructorsTransformerImpl(AstModifyHelper& helper, DceResult* dceResult)
      : helper(helper), dceResult(dceResult) {}

  void transform(Programs& programs, Maybe<parser::Program*> mainProgram) override {
    // Without a main program the whole pass is off, also for classes in module files, whose init
    // functions would go to the GLOBAL holder.
    if (!mainProgram) return;
    InitFunctionsInserter inserter(helper, dceResult);
    for (auto& program : programs) inserter.visitNode(program.get());
    // The work put off while creating init functions is done between the two walks, so that the
    // second walk meets the programs with it in place.
    AstModifyHelper::execQueuedTasks(&inserter.tasks);
    // Only the record moves; the nodes it points to stay owned by the programs and must not be
    // deleted while CallReplacer runs.
    const InitFuncsInfo info = std::move(inserter.info);
    // Without converted constructors there is no call to rewrite.
    if (info.ctorToInitFunc.empty() && info.initFuncs.empty()) return;
    // Calls of the converted constructors may stand in any body.
    dceResult->noteAllEdited();
    CallReplacer replacer(helper, dceResult, &info);
    for (auto& program : programs) replacer.visitNode(program.get());
  }

 private:
  AstModifyHelper& helper;
  DceResult* dceResult;
};

}  // namespace

std::unique_ptr<IOverloadConstructorsTransformer> IOverloadConstructorsTransformer::create(AstModifyHelper& helper,
                                                                                           DceResult* dceResult) {
  return std::make_unique<OverloadConstructorsTransformerImpl>(helper, dceResult);
}

}  // namespace zorv::compiler
