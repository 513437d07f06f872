#include "compiler/link/CastGlrResolver.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <utility>

#include "common/TypeNames.h"
#include "compiler/link/Linker.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/ParserAnnotations.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

ICastGlrResolver::~ICastGlrResolver() = default;

namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using SymbolPtr = std::shared_ptr<Symbol>;

// What a visited node denotes.
struct VisitorRes {
  enum class Kind : uint32_t {
    NONE = 0,        // nothing to say
    UNRESOLVED = 1,  // a name that did not resolve
    TYPE = 2,
    VALUE = 3,
  };

  Kind kind = Kind::NONE;
  Symbol* symbol = nullptr;  // what the node resolved to, not owned
};

using Kind = VisitorRes::Kind;

constexpr VisitorRes NONE_RES{Kind::NONE, nullptr};
constexpr VisitorRes UNRESOLVED_RES{Kind::UNRESOLVED, nullptr};
constexpr VisitorRes TYPE_RES{Kind::TYPE, nullptr};
constexpr VisitorRes VALUE_RES{Kind::VALUE, nullptr};

// What a resolved symbol denotes; an ERROR symbol (or an unknown kind) counts as unresolved.
VisitorRes categoryOf(Symbol* symbol) {
  switch (symbol->kind) {
    case Symbol::Kind::NONE:
      return {Kind::NONE, symbol};
    case Symbol::Kind::TYPED:
    case Symbol::Kind::OVERLOAD:
    case Symbol::Kind::GETTER_AND_SETTER:
    case Symbol::Kind::LABEL:
      return {Kind::VALUE, symbol};
    case Symbol::Kind::MODULE:
    case Symbol::Kind::CLASS:
    case Symbol::Kind::INTERFACE:
    case Symbol::Kind::ENUM:
    case Symbol::Kind::GENERIC_PARAM:
      return {Kind::TYPE, symbol};
    default:
      return UNRESOLVED_RES;
  }
}

bool isKindOf(const Symbol* symbol, std::initializer_list<Symbol::Kind> kinds) {
  return symbol != nullptr && std::find(kinds.begin(), kinds.end(), symbol->kind) != kinds.end();
}

bool isTypeKind(const Symbol* symbol) {
  return isKindOf(symbol, {Symbol::Kind::MODULE, Symbol::Kind::CLASS, Symbol::Kind::INTERFACE, Symbol::Kind::ENUM,
                           Symbol::Kind::GENERIC_PARAM});
}

bool hasMembers(const Symbol* symbol) {
  return isKindOf(symbol, {Symbol::Kind::MODULE, Symbol::Kind::CLASS, Symbol::Kind::INTERFACE, Symbol::Kind::ENUM});
}

// A member of a module, class, interface or enumeration symbol, as a result; `found`
// tells whether the member exists.
VisitorRes memberOf(Symbol* owner, const std::string& name, bool& found) {
  SymbolPtr member = owner->asMembered()->lookupProperty(name);
  found = member != nullptr;
  return found ? categoryOf(member.get()) : UNRESOLVED_RES;
}

// Gathers from one subtree the names that the link stage would still resolve or
// check, and the declarations that entered names into scopes or lists.
class IdentifierCollector : public VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;

  void visit(Identifier* node) override { identifiers.push_back(node); }
  void visit(IdentifierType* node) override { identifierTypes.push_back(node); }
  // The member name of a dotted type is never resolved on its own.
  void visit(MemberedType* node) override { visitNode(node->object.get()); }
  void visit(MemberExpression* node) override {
    visitNode(node->object);
    if (node->computed) visitNode(node->property);
  }
  void visit(VariableDeclarator* node) override {
    visitChildren(node);
    declarators.emplace_back(node->symbol, node->id ? node->id->name : std::string());
  }
  void visit(ClassDeclaration* node) override {
    visitChildren(node);
    structures.push_back(node);
  }
  void visit(InterfaceDeclaration* node) override {
    visitChildren(node);
    structures.push_back(node);
  }
  // The linked function is owned elsewhere and stays.
  void visit(FunctionDeclarationLink*) override {}

  std::vector<Identifier*> identifiers;
  std::vector<IdentifierType*> identifierTypes;
  std::vector<std::pair<SymbolPtr, std::string>> declarators;
  std::vector<Declaration*> structures;
};

// Walks a program, resolving every fork it meets in place. Expression slots are
// tracked by the base visitor; statement slots by the visitor's own stack, pushed
// only where a statement may be replaced.
class GlrVisitor : public VisitorWithResult<VisitorRes, DumpOnAfterVisitObj<VisitorRes>> {
 public:
  explicit GlrVisitor(Linker& linker) : linker(linker) {
    trackExprSlots = true;
    trackStmtSlots = false;
  }

  VisitorRes visitRes(Program* node) override {
    program = node;
    relocateInfo = node->getAnnotation<annotation::RelocateInfo>();
    conflictInfo = node->getAnnotation<annotation::NodeToCheckForConflict>();
    listForkHolders(node);
    statements(node->body);
    holdingForks.clear();
    forksKnown = false;
    if (relocateInfo != nullptr) {
      relocateInfo->forks.clear();
      relocateInfo->forksListed = false;
    }
    return NONE_RES;
  }

  // ---- Names ----

  VisitorRes visitRes(Identifier* node) override {
    if (!inFork) return NONE_RES;
    if (node->isReference()) return lookup(node);
    return common::type::isBuiltIn(node->name) ? TYPE_RES : VALUE_RES;
  }

  VisitorRes visitRes(IdentifierType* node) override {
    if (!inFork) return NONE_RES;
    if (node->isBuiltIn() || node->isMemberName()) return TYPE_RES;
    return lookup(node);
  }

  VisitorRes visitRes(MemberedType* node) override {
    if (!inFork || !node->object) return NONE_RES;
    const VisitorRes object = type(node->object.get());
    if (object.symbol == nullptr) return {object.kind, nullptr};
    bool found = false;
    VisitorRes member = UNRESOLVED_RES;
    if (hasMembers(object.symbol) && node->member) member = memberOf(object.symbol, node->member->name, found);
    if (!found) failed = true;
    return member;
  }

  VisitorRes visitRes(MemberExpression* node) override {
    if (!inFork) {
      expression(node->object);
      expression(node->property);
      return NONE_RES;
    }
    if (node->computed) expression(node->property);
    if (!node->object) return NONE_RES;
    const VisitorRes object = expression(node->object);
    if (object.kind != Kind::TYPE || object.symbol == nullptr) return object;
    if (node->computed) {
      if (isTypeKind(object.symbol)) failed = true;
      return UNRESOLVED_RES;
    }
    auto* property =
        node->property && isa<Identifier>(node->property) ? static_cast<Identifier*>(node->property.get()) : nullptr;
    if (!hasMembers(object.symbol) || property == nullptr) return UNRESOLVED_RES;
    bool found = false;
    return memberOf(object.symbol, property->name, found);
  }

  VisitorRes visitRes(GenericInstantiationType* node) override {
    if (!inFork) return NONE_RES;
    const VisitorRes generic = node->genericType ? type(node->genericType.get()) : NONE_RES;
    for (auto& argument : node->arguments) type(argument.get());
    return generic;
  }

  // Also outside forks: only a type can be instantiated.
  VisitorRes visitRes(GenericInstantiation* node) override {
    if (node->expression) {
      const VisitorRes instantiated = expression(node->expression);
      if (instantiated.kind == Kind::TYPE) return instantiated;
    }
    failed = true;
    return UNRESOLVED_RES;
  }

  // ---- Type annotations ----

  VisitorRes visitRes(NullableType*) override { return TYPE_RES; }
  VisitorRes visitRes(ArrayType*) override { return TYPE_RES; }
  VisitorRes visitRes(ExistentType* node) override {
    if (type(node->type.get()).kind == Kind::VALUE) failed = true;
    return TYPE_RES;
  }
  VisitorRes visitRes(CallbackType* node) override {
    if (!inFork) return NONE_RES;
    visitChildren(node);
    return TYPE_RES;
  }

  // ---- Nodes without anything to resolve ----

  VisitorRes visitRes(FormalParameter*) override { return NONE_RES; }
  VisitorRes visitRes(GenericParameter*) override { return NONE_RES; }
  VisitorRes visitRes(DocComment*) override { return NONE_RES; }
  VisitorRes visitRes(EmptyStatement*) override { return NONE_RES; }
  VisitorRes visitRes(WrongStatement*) override { return NONE_RES; }
  VisitorRes visitRes(BreakStatement*) override { return NONE_RES; }
  VisitorRes visitRes(ContinueStatement*) override { return NONE_RES; }
  VisitorRes visitRes(DebuggerStatement*) override { return NONE_RES; }
  VisitorRes visitRes(ParameterModifier*) override { return NONE_RES; }
  VisitorRes visitRes(FunctionDeclarationLink*) override { return NONE_RES; }
  VisitorRes visitRes(ImportStatement*) override { return NONE_RES; }
  VisitorRes visitRes(ExportStatement*) override { return NONE_RES; }

  // ---- Statements and declarations ----

  VisitorRes visitRes(BlockStatement* node) override { return statements(node->body); }
  VisitorRes visitRes(ClassDeclaration* node) override { return statements(node->body); }
  VisitorRes visitRes(InterfaceDeclaration* node) override { return statements(node->body); }
  VisitorRes visitRes(ModuleDeclaration* node) override { return statements(node->body); }
  VisitorRes visitRes(StatementModifier* node) override { return statement(node->wrapped); }
  VisitorRes visitRes(LabeledStatement* node) override { return statement(node->body); }

  VisitorRes visitRes(IfStatement* node) override {
    expression(node->test);
    statement(node->consequent);
    return statement(node->alternate);
  }
  VisitorRes visitRes(WithStatement* node) override {
    expression(node->object);
    return statement(node->body);
  }
  VisitorRes visitRes(WhileStatement* node) override {
    expression(node->test);
    return statement(node->body);
  }
  VisitorRes visitRes(DoWhileStatement* node) override {
    expression(node->test);
    return statement(node->body);
  }
  VisitorRes visitRes(ForStatement* node) override {
    statement(node->init);
    expression(node->test);
    expression(node->update);
    return statement(node->body);
  }
  VisitorRes visitRes(ForInStatement* node) override { return forEach(*node); }
  VisitorRes visitRes(ForEachStatement* node) override { return forEach(*node); }

  VisitorRes visitRes(SwitchStatement* node) override {
    expression(node->discriminant);
    for (auto& switchCase : node->cases) visitNode(switchCase.get());
    return NONE_RES;
  }
  VisitorRes visitRes(SwitchCase* node) override {
    expression(node->test);
    return statements(node->consequent);
  }
  VisitorRes visitRes(ReturnStatement* node) override {
    expression(node->argument);
    return NONE_RES;
  }
  VisitorRes visitRes(ThrowStatement* node) override {
    expression(node->argument);
    return NONE_RES;
  }
  VisitorRes visitRes(TryStatement* node) override {
    visitChildren(node);
    return NONE_RES;
  }
  VisitorRes visitRes(CatchClause* node) override {
    visitChildren(node);
    return NONE_RES;
  }

  VisitorRes visitRes(EnumDeclaration* node) override {
    for (auto& enumerator : node->enumerators) visitNode(enumerator.get());
    return NONE_RES;
  }
  VisitorRes visitRes(Enumerator* node) override {
    expression(node->value);
    return NONE_RES;
  }

  // Only bodies: parameters and return types keep their forks.
  VisitorRes visitRes(ConstructorDeclaration* node) override { return body(node->body.get()); }
  VisitorRes visitRes(FunctionDeclaration* node) override { return body(node->body.get()); }
  VisitorRes visitRes(ConversionRule* node) override { return body(node->body.get()); }

  VisitorRes visitRes(VariableStatement* node) override {
    visitNode(node->declaration.get());
    return NONE_RES;
  }
  VisitorRes visitRes(VariableDeclaration* node) override {
    for (auto& declarator : node->declarators) visitNode(declarator.get());
    type(node->type.get());
    return NONE_RES;
  }
  VisitorRes visitRes(ExternalStatement* node) override {
    for (auto& declarator : node->declarators) visitNode(declarator.get());
    return NONE_RES;
  }

  VisitorRes visitRes(GlrForkStatement* node) override {
    std::unique_ptr<Statement>* slot = stmtSlotStack.empty() ? nullptr : stmtSlotStack.back();
    resolveFork(node, slot, [this](std::unique_ptr<Statement>& reading) { return statement(reading); });
    return NONE_RES;
  }

  // ---- Expressions ----

  VisitorRes visitRes(ExpressionModifier* node) override {
    expression(node->wrapped);
    return NONE_RES;
  }
  VisitorRes visitRes(ExpressionStatement* node) override { return expression(node->expression); }
  VisitorRes visitRes(ForHeaderStatement* node) override { return expression(node->expression); }
  VisitorRes visitRes(VariableDeclarator* node) override { return expression(node->init); }
  VisitorRes visitRes(ExternalDeclarator* node) override { return expression(node->init); }
  VisitorRes visitRes(Property* node) override { return expression(node->value); }
  VisitorRes visitRes(GroupExpression* node) override { return expression(node->expression); }
  VisitorRes visitRes(UnaryExpression* node) override { return expression(node->argument); }
  VisitorRes visitRes(UpdateExpression* node) override { return expression(node->argument); }

  VisitorRes visitRes(AssignmentExpression* node) override {
    const VisitorRes left = expression(node->left);
    expression(node->right);
    return left;
  }
  VisitorRes visitRes(SequenceExpression* node) override {
    VisitorRes last = VALUE_RES;
    for (auto& element : node->expressions) last = expression(element);
    return last;
  }

  VisitorRes visitRes(ThisExpression*) override { return VALUE_RES; }
  VisitorRes visitRes(SuperExpression*) override { return VALUE_RES; }
  VisitorRes visitRes(NullLiteral*) override { return VALUE_RES; }
  VisitorRes visitRes(UndefinedLiteral*) override { return VALUE_RES; }
  VisitorRes visitRes(RegExpLiteral*) override { return VALUE_RES; }
  VisitorRes visitRes(StringLiteral*) override { return VALUE_RES; }
  VisitorRes visitRes(CharLiteral*) override { return VALUE_RES; }
  VisitorRes visitRes(NumericLiteral*) override { return VALUE_RES; }
  VisitorRes visitRes(BooleanLiteral*) override { return VALUE_RES; }
  VisitorRes visitRes(RawExpression*) override { return VALUE_RES; }
  VisitorRes visitRes(IllegalExpression*) override { return VALUE_RES; }

  VisitorRes visitRes(ArrayExpression* node) override {
    for (auto& element : node->elements) expression(element);
    return VALUE_RES;
  }
  VisitorRes visitRes(ObjectExpression* node) override {
    for (auto& property : node->properties) visitNode(property.get());
    return VALUE_RES;
  }
  VisitorRes visitRes(FunctionExpression* node) override {
    body(node->body.get());
    return VALUE_RES;
  }
  VisitorRes visitRes(LogicalExpression* node) override {
    expression(node->left);
    expression(node->right);
    return VALUE_RES;
  }
  VisitorRes visitRes(ConditionalExpression* node) override {
    expression(node->test);
    expression(node->consequent);
    expression(node->alternate);
    return VALUE_RES;
  }
  VisitorRes visitRes(NewExpression* node) override {
    expression(node->callee);
    for (auto& argument : node->arguments) expression(argument);
    return VALUE_RES;
  }

  // A type is no operand.
  VisitorRes visitRes(BinaryExpression* node) override {
    const bool leftIsType = expression(node->left).kind == Kind::TYPE;
    const bool rightIsType = expression(node->right).kind == Kind::TYPE;
    if (leftIsType || rightIsType) failed = true;
    return VALUE_RES;
  }

  // A class or an interface is not called.
  VisitorRes visitRes(CallExpression* node) override {
    const VisitorRes callee = expression(node->callee);
    // No type can be called, so "(T)(x)" with T naming any type is never a call.
    if (inFork && callee.kind == Kind::TYPE && isTypeKind(callee.symbol)) failed = true;
    for (auto& argument : node->arguments) expression(argument);
    return VALUE_RES;
  }

  // Only a type is a cast's target.
  VisitorRes visitRes(CastExpression* node) override {
    if (!node->type || type(node->type.get()).kind != Kind::TYPE) failed = true;
    expression(node->expression);
    return VALUE_RES;
  }

  VisitorRes visitRes(GlrForkExpression* node) override {
    std::unique_ptr<Expression>* slot = exprSlots.empty() ? nullptr : exprSlots.back();
    return resolveFork(node, slot, [this](std::unique_ptr<Expression>& reading) { return expression(reading); });
  }

 private:
  // A variable that another reading of an enclosing fork declares is not there for
  // this reading: the name resolves as if that declaration did not exist.
  VisitorRes lookup(Named* named) {
    if (program == nullptr) return UNRESOLVED_RES;
    SymbolPtr symbol = linker.findWithoutRelocate(named, program);
    for (auto hidden = hiddenDeclarations.rbegin(); symbol && hidden != hiddenDeclarations.rend();) {
      if (hidden->first != symbol.get()) {
        ++hidden;
        continue;
      }
      symbol = linker.findWithoutRelocate(named, program, hidden->second->parent.lock());
      hidden = hiddenDeclarations.rbegin();
    }
    return symbol ? categoryOf(symbol.get()) : UNRESOLVED_RES;
  }

  // The variables that a statement reading declares in the fork's own scope.
  static void addScopeDeclarations(Node* reading, const std::shared_ptr<symbol_table::Scope>& scope,
                                   std::vector<std::pair<Symbol*, symbol_table::Scope*>>& out) {
    while (isa<StatementModifier>(reading)) {
      reading = static_cast<StatementModifier*>(reading)->wrapped.get();
    }
    if (reading == nullptr || !isa<VariableStatement>(reading)) return;
    const auto* declaration = static_cast<VariableStatement*>(reading)->declaration.get();
    if (declaration == nullptr) return;
    for (const auto& declarator : declaration->declarators) {
      if (declarator && declarator->symbol && declarator->id &&
          scope->lookupLocally(declarator->id->name) == declarator->symbol) {
        out.emplace_back(declarator->symbol.get(), scope.get());
      }
    }
  }

  // The result of the expression in the slot; NONE for an empty slot.
  VisitorRes expression(std::unique_ptr<Expression>& slot) {
    result = NONE_RES;
    visitNode(slot);
    return result;
  }

  VisitorRes type(Type* node) {
    result = NONE_RES;
    visitNode(node);
    return result;
  }

  // Enters every fork the builder listed and each node above it up to the program.
  // Outside forks the walk changes nothing but the forks, so a statement that holds
  // none is passed by. Without a list, or with a fork that does not lead up to the
  // program, every statement is walked.
  void listForkHolders(Program* node) {
    holdingForks.clear();
    forksKnown = false;
    if (relocateInfo == nullptr || !relocateInfo->forksListed) return;
    for (Node* fork : relocateInfo->forks) {
      Node* at = fork;
      while (at != nullptr && at != node && holdingForks.insert(at).second) at = at->parent;
      if (at == nullptr) {
        holdingForks.clear();
        return;
      }
    }
    forksKnown = true;
  }

  // Visits the statement with its slot on the stack, so that a fork there can
  // put its chosen reading in its place.
  VisitorRes statement(std::unique_ptr<Statement>& slot) {
    if (forksKnown && !inFork && !holdingForks.contains(slot.get())) return NONE_RES;
    stmtSlotStack.push_back(&slot);
    visitNode(slot);
    stmtSlotStack.pop_back();
    return NONE_RES;
  }

  VisitorRes statements(std::vector<std::unique_ptr<Statement>>& list) {
    for (auto& slot : list) statement(slot);
    return NONE_RES;
  }

  VisitorRes body(BlockStatement* block) {
    visitNode(block);
    return NONE_RES;
  }

  VisitorRes forEach(ForEach& loop) {
    statement(loop.left);
    expression(loop.right);
    return statement(loop.body);
  }

  // Tries every reading in order; the last that passes is kept, else the first.
  // The fork is destroyed here, while the walk is still inside it: nothing may
  // touch it or its dropped readings afterwards.
  template <class Fork, class Slot, class VisitReading>
  VisitorRes resolveFork(Fork* fork, Slot* slot, VisitReading visitReading) {
    const bool outerInFork = std::exchange(inFork, true);
    const bool outerFailed = failed;
    size_t chosen = 0;
    bool anyPassed = false;
    VisitorRes chosenResult = UNRESOLVED_RES;
    // Each reading is tried without the variables that the other readings declare.
    const size_t outerHidden = hiddenDeclarations.size();
    std::vector<size_t> declaredFrom;
    if (const auto scope = fork->scope.lock(); scope && std::is_same_v<Fork, GlrForkStatement>) {
      declaredFrom.reserve(fork->readings.size() + 1);
      for (auto& reading : fork->readings) {
        declaredFrom.push_back(hiddenDeclarations.size());
        addScopeDeclarations(reading.get(), scope, hiddenDeclarations);
      }
      declaredFrom.push_back(hiddenDeclarations.size());
    }
    std::vector<Symbol*> own;
    for (size_t i = 0; i < fork->readings.size(); ++i) {
      failed = false;
      // The reading's own declarations are blanked in the list while it is tried.
      own.clear();
      if (!declaredFrom.empty()) {
        for (size_t d = declaredFrom[i]; d < declaredFrom[i + 1]; ++d) {
          own.push_back(std::exchange(hiddenDeclarations[d].first, nullptr));
        }
      }
      const VisitorRes reading = visitReading(fork->readings[i]);
      for (size_t d = 0; d < own.size(); ++d) hiddenDeclarations[declaredFrom[i] + d].first = own[d];
      if (!failed) {
        chosen = i;
        anyPassed = true;
        chosenResult = reading;
      }
      // A failure inside a nested fork does not fail the enclosing reading.
      failed = outerFailed;
    }
    hiddenDeclarations.resize(outerHidden);
    if (!anyPassed) chosenResult = UNRESOLVED_RES;
    for (size_t i = 0; i < fork->readings.size(); ++i) {
      if (i != chosen && fork->readings[i]) withdraw(fork, fork->readings[i].get());
    }
    // A fork reached other than through its own slot stays (the parser puts forks
    // only where statements and expressions stand, so this is a safeguard).
    if (slot != nullptr && slot->get() == fork && chosen < fork->readings.size() && fork->readings[chosen]) {
      auto kept = std::move(fork->readings[chosen]);
      kept->parent = fork->parent;
      *slot = std::move(kept);
    }
    inFork = outerInFork;
    return chosenResult;
  }

  // Takes a dropped reading's names out of the link stage's lists and its
  // variables out of the fork's scope.
  void withdraw(Node* fork, Node* reading) {
    IdentifierCollector collector;
    collector.visitNode(reading);
    for (Identifier* identifier : collector.identifiers) {
      if (relocateInfo != nullptr) relocateInfo->identifiersToRelocate.erase(identifier);
      if (conflictInfo != nullptr) conflictInfo->identifiers.erase(identifier);
    }
    for (IdentifierType* identifierType : collector.identifierTypes) {
      if (relocateInfo != nullptr) relocateInfo->identifierTypesToRelocate.erase(identifierType);
    }
    if (relocateInfo != nullptr) {
      for (Declaration* structure : collector.structures)
        std::erase(relocateInfo->classesToLookupInheritance, structure);
    }
    const auto scope = fork->scope.lock();
    if (!scope) return;
    for (const auto& [symbol, name] : collector.declarators) {
      if (symbol && scope->lookupLocally(name) == symbol) scope->removeSymbol(name);
    }
  }

  Linker& linker;
  Program* program = nullptr;
  annotation::RelocateInfo* relocateInfo = nullptr;
  annotation::NodeToCheckForConflict* conflictInfo = nullptr;
  std::vector<std::unique_ptr<Statement>*> stmtSlotStack;
  // The listed forks of the program and the nodes above them, when forksKnown.
  std::unordered_set<const Node*> holdingForks;
  bool forksKnown = false;
  // Variables declared by the readings of the forks being tried, with the scope
  // holding each; those of the reading being tried are blanked.
  std::vector<std::pair<Symbol*, symbol_table::Scope*>> hiddenDeclarations;
  bool inFork = false;
  bool failed = false;
};

class CastGlrResolverImpl : public ICastGlrResolver {
 public:
  explicit CastGlrResolverImpl(Linker& linker) : linker(linker) {}

  void resolve(const std::vector<std::unique_ptr<Program>>& programs) override {
    GlrVisitor visitor(linker);
    for (const auto& program : programs) visitor.visitNode(program.get());
  }

 private:
  Linker& linker;
};

}  // namespace

std::unique_ptr<ICastGlrResolver> ICastGlrResolver::create(Linker& linker) {
  return std::make_unique<CastGlrResolverImpl>(linker);
}

}  // namespace zorv::compiler
