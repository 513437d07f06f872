/*
 * Checks, one constructor at a time, that the tracked fields of a class are initialised before
 * they are read and by the time the constructor returns. Classes and constructors whose code is
 * plainly harmless are filtered out by looking at the tree alone. For the others a graph is
 * generated from the field declarations, the constructor's body and the methods found in use on
 * the way, which the action chooser queues while the generator runs. A forward pass then carries
 * the set of initialised fields from block to block, replaces each call of a known method by that
 * method's summary, and leaves two sets from which the errors are raised.
 */
#include "compiler/cfg/FieldsValidator.h"

#include <algorithm>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "compiler/cfg/CfgGraph.h"
#include "compiler/cfg/CfgGraphFromAstGen.h"
#include "compiler/cfg/ForwardFlow.h"
#include "compiler/cfg/ValidatorSupport.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using namespace zorv::compiler::tree_steps;
using symbol_table::Symbol;
using Instruction = CfgGraph::Instruction;
using FieldSet = flow_sets::Set;

namespace {

// A CALL instruction with this block id has no body to summarise, so the traversal counts it as a
// read of every field.
constexpr uint32_t UNKNOWN_BLOCK = 0xFFFFFFFFu;

using cfg_support::symbolOfNode;

// Groups are unpacked first, so `(this).f` is treated like `this.f`.
bool isThisOrSuper(Expression* expression) {
  Expression* unpacked = astutils::expressions::unpackGroupExpressions(expression);
  return isa<ThisExpression>(unpacked) || isa<SuperExpression>(unpacked);
}

// A value whose evaluation adds nothing to the graph: a literal, or an array
// of such values.
bool isPlainValue(const Expression* value) {
  // A missing value counts as plain, so callers that need a value to be present must test for it
  // themselves.
  if (value == nullptr) return true;
  if (parser::isa<Literal>(value)) return true;
  if (const auto* group = dyn_cast<GroupExpression>(value)) return isPlainValue(group->expression.get());
  if (const auto* array = dyn_cast<ArrayExpression>(value)) {
    return std::all_of(array->elements.begin(), array->elements.end(),
                       [](const auto& element) { return isPlainValue(element.get()); });
  }
  return false;
}

// Every field is initialised by a plain value before the constructor's body,
// on every path: nothing can be read or left uninitialised.
bool fieldsAreInitialisedUpFront(const FieldsValidator::ClassMembers& members) {
  // The test of `init` is needed because isPlainValue accepts null. With no tracked fields the
  // result is true, and no graph is built for the class.
  return std::all_of(members.fields.begin(), members.fields.end(),
                     [](VariableDeclarator* field) { return field->init && isPlainValue(field->init.get()); });
}

// A value that reads no field, calls nothing and lets no object escape: literals
// and parameters combined by operators and member reads of other objects.
bool readsNoField(const Expression* value) {
  if (value == nullptr || parser::isa<Literal>(value)) return true;
  switch (value->kindId) {
    case Identifier::ID: {
      // A parameter is not a field, so reading it is harmless. Any other symbol, such as a field
      // named without `this`, makes the value unfit for the shortcut.
      const Symbol* symbol = global_annotation::getSymbolOfDecl(value).get();
      return symbol == nullptr || isa<FormalParameter>(symbol->node);
    }
    case GroupExpression::ID:
      return readsNoField(cast<GroupExpression>(value)->expression.get());
    case UnaryExpression::ID:
      return readsNoField(cast<UnaryExpression>(value)->argument.get());
    case BinaryExpression::ID: {
      const auto* binary = cast<BinaryExpression>(value);
      return readsNoField(binary->left.get()) && readsNoField(binary->right.get());
    }
    // Both sides must qualify, even though the right one may not be evaluated at run time.
    case LogicalExpression::ID: {
      const auto* logical = cast<LogicalExpression>(value);
      return readsNoField(logical->left.get()) && readsNoField(logical->right.get());
    }
    case ConditionalExpression::ID: {
      const auto* conditional = cast<ConditionalExpression>(value);
      return readsNoField(conditional->test.get()) && readsNoField(conditional->consequent.get()) &&
             readsNoField(conditional->alternate.get());
    }
    case MemberExpression::ID: {
      const auto* member = cast<MemberExpression>(value);
      // Without a symbol, the generator would read the property's name too.
      return !member->computed && global_annotation::getSymbolOfDecl(member) != nullptr &&
             !isThisOrSuper(member->object.get()) && readsNoField(member->object.get());
    }
    // Every kind not listed, calls and a bare `this` among them, goes the long way through the
    // graph. A new kind may be added above only if evaluating it can neither read a field nor let
    // the object out.
    default:
      return false;
  }
}

// The field a statement `this.f = value;` or `f = value;` initialises, when the
// value reads no field; null for any other statement.
Symbol* plainFieldAssignment(const Statement* statement) {
  const auto* expression = dyn_cast<ExpressionStatement>(statement);
  const auto* assignment =
      expression != nullptr ? dyn_cast<AssignmentExpression>(expression->expression.get()) : nullptr;
  // Only the plain assignment qualifies: a compound one reads its target before writing it.
  if (assignment == nullptr || assignment->op != AssignmentExpression::Op::ASSIGN) return nullptr;
  Expression* target = assignment->left.get();
  if (const auto* member = dyn_cast<MemberExpression>(target)) {
    // `other.f = value` sets a field of some other object and `this[k] = value` names no fixed
    // field, so neither counts.
    if (member->computed || !isThisOrSuper(member->object.get())) return nullptr;
  } else if (!isa<Identifier>(target)) {
    return nullptr;
  }
  if (!readsNoField(assignment->right.get())) return nullptr;
  return global_annotation::getSymbolOfDecl(target).get();
}

// A statement `super(values);` whose values read no field and whose object
// does not escape: the graph holds nothing for it.
bool callsSuperPlainly(const Statement* statement) {
  const auto* expression = dyn_cast<ExpressionStatement>(statement);
  const auto* call = expression != nullptr ? dyn_cast<CallExpression>(expression->expression.get()) : nullptr;
  // When `super` escapes, the extra node handler adds a use of all fields at this point. Such a
  // call must therefore be seen in the graph and cannot be skipped.
  if (call == nullptr || !isa<SuperExpression>(call->callee.get()) ||
      cfg_support::escapingStructure(call->callee.get()) != nullptr) {
    return false;
  }
  return std::all_of(call->arguments.begin(), call->arguments.end(),
                     [](const auto& argument) { return readsNoField(argument.get()); });
}

// The constructor's body only calls the base constructor and assigns fields values that read none, and every
// field the declarations leave without a value is among them: its graph would
// hold initialisations only, and it reports nothing.
bool initialisesFieldsPlainly(const ConstructorDeclaration* constructor, const FieldsValidator::ClassMembers& members) {
  // A constructor without a body gets no shortcut; validateConstructor handles it with an empty
  // statement list.
  if (!constructor->body) return false;
  std::vector<Symbol*> assigned;
  // The order of the assignments does not matter, since none of the accepted values reads a field.
  // One statement of another form is enough to give up.
  for (const auto& statement : constructor->body->body) {
    if (callsSuperPlainly(statement.get())) continue;
    Symbol* field = plainFieldAssignment(statement.get());
    if (field == nullptr) return false;
    assigned.push_back(field);
  }
  // With fields `a = 1`, `b` and `c`, the body `this.b = p; this.c = p + 1;` collects b and c, and
  // a has its own value, so the result is true. Without the second assignment c is not found, the
  // result is false and the graph decides.
  return std::all_of(members.fields.begin(), members.fields.end(), [&](VariableDeclarator* field) {
    return field->init || std::find(assigned.begin(), assigned.end(), symbolOfNode(field)) != assigned.end();
  });
}

// Keeps the order of the declarators, which is also the order in which errors are raised.
std::vector<Symbol*> symbolsOf(const std::vector<VariableDeclarator*>& fields) {
  std::vector<Symbol*> symbols;
  symbols.reserve(fields.size());
  for (VariableDeclarator* field : fields) symbols.push_back(symbolOfNode(field));
  return symbols;
}

// Decides what `this` and `super` mean for the fields when they are met as expressions of their
// own. It holds references only, so the class members and the builder must outlive it.
class FieldsExtraNodeHandler : public CfgGraphFromAstGen::IExtraNodeHandler {
 public:
  FieldsExtraNodeHandler(const FieldsValidator::ClassMembers& members, CfgGraph::Builder& builder)
      : members(members), builder(builder) {}

  // A read such as `this.f` does not lead here: the chooser answers USE_MEMBER for it, and the
  // generator then leaves the object unvisited. That is why a `this` that does not escape can be
  // taken as a constructor call below.
  void handleThisOrSuper(Expression* node) override {
    const ZorvType* type = global_annotation::getValidZorvType(node);
    if (type != nullptr && type->isExternal()) return;
    if (cfg_support::escapingStructure(node) != nullptr) {
      // The object escapes: every field must be initialised here.
      builder.addUseAll();
    } else if (isa<ThisExpression>(node)) {
      // A call of another constructor of the class initialises every field.
      for (VariableDeclarator* field : members.fields) builder.addDef(symbolOfNode(field));
    }
  }

 private:
  const FieldsValidator::ClassMembers& members;
  CfgGraph::Builder& builder;
};

// Answers the generator's questions from the point of view of the object under construction, and
// collects the methods whose bodies the graph still needs.
class FieldsActionChooser : public CfgGraphFromAstGen::IActionChooser {
 public:
  FieldsActionChooser(const NodeModifiersManager& modifiers, std::shared_ptr<symbol_table::Struct> classSymbol,
                      const FieldsValidator::ClassMembers& members, std::vector<FunctionDeclaration*>* pending)
      : modifiers(modifiers), classSymbol(std::move(classSymbol)), members(members), pending(pending) {}

  // The order of the tests matters. Functions that belong to no struct are sorted out before
  // modifiers are looked up, and a static method is dismissed because it does not run on this
  // object. A virtual method may be overridden, so its body cannot be assumed; only the remaining
  // methods become calls that the traversal can summarise.
  CfgGraph::Builder::CallType chooseCallType(Symbol* function) const override {
    using CallType = CfgGraph::Builder::CallType;
    auto* declaration = dyn_cast<FunctionDeclaration>(nodeOf(function));
    if (declaration == nullptr) return CallType::NONE;
    if (!global_annotation::hasStructSymbol(declaration)) return CallType::JUMP;
    const auto found = modifiers.fromNode(declaration).modifiers;
    if (found.test(Modifiers::STATIC)) return CallType::NONE;
    if (found.test(Modifiers::VIRTUAL)) return CallType::CALL_UNKNOWN;
    return CallType::CALL;
  }
  std::vector<Symbol*> getVirtualJumpTargets(Symbol*) const override { return {}; }
  // For `this.f` the object must not be visited as well: handleThisOrSuper would take the `this`
  // for a constructor call and mark every field as initialised. For `p.f` only `p` is of interest,
  // since a field of another object says nothing about this one.
  CfgGraphFromAstGen::MemberUseAction shouldAddUseForMemberedExpression(MemberExpression* node) const override {
    return isThisOrSuper(node->object.get()) ? CfgGraphFromAstGen::MemberUseAction::USE_MEMBER
                                             : CfgGraphFromAstGen::MemberUseAction::VISIT_OBJECT;
  }
  // `this.f = 1` initialises f, while `p.f = 1` leaves the field of this object as it was.
  bool shouldAddDefOfMemberedExpression(MemberExpression* node) const override {
    return isThisOrSuper(node->object.get());
  }
  std::unique_ptr<CfgGraphFromAstGen::IExtraNodeHandler> createExtraNodeHandler(
      CfgGraphFromAstGen&, CfgGraph::Builder& builder) const override {
    return std::make_unique<FieldsExtraNodeHandler>(members, builder);
  }
  // Queues the non-static, non-virtual methods of the constructor's own class.
  void onAddUse(Symbol* symbol) override {
    auto* declaration = dyn_cast<FunctionDeclaration>(nodeOf(symbol));
    if (declaration == nullptr || classSymbol == nullptr) return;
    const auto* owner = global_annotation::getStructSymbol(declaration);
    // The structs are compared by identity, so a method owned by a base class is not queued.
    if (owner == nullptr || owner->get() != classSymbol.get()) return;
    const auto found = modifiers.fromNode(declaration).modifiers;
    if (found.test(Modifiers::STATIC) || found.test(Modifiers::VIRTUAL)) return;
    // Each method is queued at most once, however often it is used. This also lets the loop in
    // validateConstructor end when methods call each other.
    if (queued.insert(declaration).second) pending->push_back(declaration);
  }

 private:
  const NodeModifiersManager& modifiers;
  std::shared_ptr<symbol_table::Struct> classSymbol;
  const FieldsValidator::ClassMembers& members;
  // Owned by validateConstructor, which empties it while the generator keeps adding to it through
  // onAddUse.
  std::vector<FunctionDeclaration*>* pending;
  std::unordered_set<FunctionDeclaration*> queued;
};

// The fields initialised on every exit of a traversal and the fields read where
// they might not be initialised.
struct TraversalResult {
  // Holds the intersection over all exits: a field is in it only if every exit met has it
  // initialised.
  FieldSet exits;
  FieldSet reads;
  // Tells an exit that initialises nothing from a body that reaches no exit; `exits` is empty in
  // both cases.
  bool exitMet = false;
};
using SummaryCache = std::unordered_map<uint32_t, TraversalResult>;

// Runs the flow over one body, from its start block. Calls inside the body are resolved by further
// objects of this class, which share the graph and the cache but have their own states and result.
class FieldsCfgTraversal {
 public:
  // Block ids serve directly as indexes, hence one more entry than the last id: a last id of 7
  // needs 8 sets.
  FieldsCfgTraversal(const CfgGraph& graph, const std::vector<Symbol*>& fields, SummaryCache& cache)
      : graph(graph), fields(fields), states(size_t{graph.getLastBlockId()} + 1), cache(cache) {}

  // The result is moved out, so an object is good for one traversal.
  TraversalResult traverse(uint32_t start) {
    runForwardFlow(graph, start, [this](uint32_t id, std::span<const uint32_t> parents, bool report) {
      return step(id, parents, report);
    });
    return std::move(result);
  }

 private:
  // Computes the block's state in `state`, whose buffer serves every block, and
  // copies it into the block's own set when it changed.
  bool step(uint32_t id, std::span<const uint32_t> parents, bool report) {
    state.clear();
    // A field counts as initialised at the start of a block only if it is so at the end of every
    // parent. Parents with {a, b} and {a} give {a}. A block without parents starts with nothing
    // initialised.
    if (!parents.empty()) {
      const FieldSet& first = states.at(parents.front());
      state.assign(first.begin(), first.end());
      for (size_t i = 1; i < parents.size(); ++i) flow_sets::intersect(state, states.at(parents[i]));
    }
    const CfgGraph::BlockView block = graph.getBlock(id);
    // The exits of a replay block count; its reads are checked in the checked copy.
    const bool checkReads = report && !block.isReplay();
    // Records a read only if the field is not yet in `state`, so instructions must be handled in
    // order: INIT a, USE a, USE b records b alone. Uses of symbols other than fields may be
    // recorded too; traverseAndValidateCfg looks up only the tracked fields.
    auto markRead = [&](Symbol* field) {
      if (checkReads && !flow_sets::contains(state, field)) flow_sets::insert(result.reads, field);
    };
    for (const Instruction& instruction : block.getInstructions()) {
      switch (instruction.getType()) {
        case Instruction::Type::USE:
          markRead(instruction.getSymbol());
          break;
        case Instruction::Type::USE_ALL:
          for (Symbol* field : fields) markRead(field);
          break;
        case Instruction::Type::INIT:
          flow_sets::insert(state, instruction.getSymbol());
          break;
        case Instruction::Type::CALL:
          if (instruction.getBlockId() == UNKNOWN_BLOCK) {
            for (Symbol* field : fields) markRead(field);
          } else {
            // The summary was made as if nothing were initialised, so its reads are filtered by
            // what the caller has done so far. If the method reads a and b and the caller has
            // initialised a, only b is recorded. The method's exits are added afterwards, because
            // its reads happen before the call has returned.
            const TraversalResult& summary = summaryOf(instruction.getBlockId());
            for (Symbol* field : summary.reads) markRead(field);
            flow_sets::unite(state, summary.exits, scratch);
          }
          break;
        // With DISABLE_SCOPES the scopes nested in a body leave no instructions, so this one marks
        // the end of the body itself.
        case Instruction::Type::SCOPE_END:
          if (!report) break;
          // The first exit is copied, because an intersection with the initially empty set would
          // stay empty. Later ones narrow it: {a, b} followed by {a} leaves {a}.
          if (!result.exitMet) {
            result.exits = state;
            result.exitMet = true;
          } else {
            flow_sets::intersect(result.exits, state);
          }
          break;
        // A declaration gives the field no value; only INIT does.
        case Instruction::Type::DECL:
        case Instruction::Type::SCOPE_START:
        case Instruction::Type::IMPLICIT_RETURN:
          break;
      }
    }
    // The return value tells the flow whether this block's set has changed.
    FieldSet& stored = states.at(id);
    if (stored == state) return false;
    stored.assign(state.begin(), state.end());
    return true;
  }

  // A recursive call met while the method is being summarised finds the empty
  // entry and contributes nothing. Entries of the cache stay where they are
  // when others are added, so the reference stays valid.
  const TraversalResult& summaryOf(uint32_t block) {
    const auto found = cache.find(block);
    if (found != cache.end()) return found->second;
    cache.emplace(block, TraversalResult{});
    // A separate object is needed because the buffers of this one are in use in the middle of a
    // block. It starts from an empty state and not from the caller's, which makes the summary
    // valid for every call of the method.
    TraversalResult summary = FieldsCfgTraversal(graph, fields, cache).traverse(block);
    TraversalResult& entry = cache.at(block);
    entry = std::move(summary);
    return entry;
  }

  const CfgGraph& graph;
  const std::vector<Symbol*>& fields;
  std::vector<FieldSet> states;
  SummaryCache& cache;
  TraversalResult result;
  FieldSet state;
  FieldSet scratch;
};

}  // namespace

// Keeps references to all four services, which must outlive the validator.
FieldsValidator::FieldsValidator(const GlobalSymbolFinder& finder, ErrorLog& log, const IEnumUtils& enumUtils,
                                 const NodeModifiersManager& modifiers)
    : finder(finder), log(log), enumUtils(enumUtils), modifiers(modifiers) {}

FieldsValidator::~FieldsValidator() = default;

void FieldsValidator::validate(Program* program) { visitNode(program); }

void FieldsValidator::validate(const nodeutils::StatementRange& range) {
  auto& body = range.program->body;
  // The end of the range is cut to the size of the program: with five statements, the range from 2
  // to 9 visits 2, 3 and 4.
  for (size_t i = range.begin; i < range.end && i < body.size(); ++i) visitNode(body[i]);
}

FieldsValidator::ClassMembers FieldsValidator::collectClassMembers(ClassDeclaration* node) const {
  ClassMembers members;
  for (const auto& statement : node->body) {
    // Modifiers wrap the member in the tree, so the declaration inside is taken out before its
    // kind is tested.
    Statement* member = astutils::declarations::getModified(statement.get());
    if (member == nullptr || isa<EmptyStatement>(member)) continue;
    const auto found = modifiers.fromNode(member).modifiers;
    // Static fields are not part of the object being constructed, so they are not tracked.
    if (found.test(Modifiers::STATIC) || found.test(Modifiers::VIRTUAL)) continue;
    if (auto* constructor = dyn_cast<ConstructorDeclaration>(member)) {
      members.constructors.push_back(constructor);
    } else if (auto* variables = dyn_cast<VariableStatement>(member)) {
      if (!variables->declaration) continue;
      for (const auto& declarator : variables->declaration->declarators) {
        // Fields of external type are left out here, and so are never reported.
        if (CfgGraphFromAstGen::isTrackable(declarator.get())) members.fields.push_back(declarator.get());
      }
    }
  }
  return members;
}

// Builds the graph in a fixed order: field declarations, constructor body, queued methods, then
// generate(). The constructor must be traversed first, because the analysis starts at the graph's
// first block.
void FieldsValidator::validateConstructor(ConstructorDeclaration* constructor, const ClassMembers& members) {
  std::vector<FunctionDeclaration*> pending;
  const auto* owner = global_annotation::getStructSymbol(constructor);
  FieldsActionChooser chooser(modifiers, owner != nullptr ? *owner : nullptr, members, &pending);
  // Local variables are of no interest, so their declarators are skipped. The fields are
  // declarators too, but the prologue passes them to visitVariableDeclarator, which works whatever
  // the options.
  CfgGraphFromAstGen generator(
      finder, enumUtils, &chooser,
      {CfgGraphFromAstGen::Option::DISABLE_SCOPES, CfgGraphFromAstGen::Option::IGNORE_VARIABLE_DECLARATORS});
  // A named list lets the conditional below yield a reference; a vector of unique_ptr cannot be
  // copied.
  static const std::vector<std::unique_ptr<Statement>> noStatements;
  generator.traverse(constructor->body ? constructor->body->body : noStatements, symbolOfNode(constructor),
                     [&](CfgGraph::Builder&) {
                       for (VariableDeclarator* field : members.fields) generator.visitVariableDeclarator(field);
                     });
  // Traversing a method may queue more. If the constructor calls m1 and m1 calls m2, the list
  // holds m1, then m2, then nothing. All bodies must be in before generate(), which is called
  // once.
  while (!pending.empty()) {
    FunctionDeclaration* method = pending.back();
    pending.pop_back();
    if (method->body) generator.traverse(method->body->body, symbolOfNode(method));
  }
  const CfgGraph graph = generator.generate();
  traverseAndValidateCfg(members.fields, graph);
}

void FieldsValidator::traverseAndValidateCfg(const std::vector<VariableDeclarator*>& fields, const CfgGraph& graph) {
  if (graph.empty()) return;
  const std::vector<Symbol*> symbols = symbolsOf(fields);
  SummaryCache cache;
  const TraversalResult result = FieldsCfgTraversal(graph, symbols, cache).traverse(graph.getFirstBlockId());
  // Going through the fields instead of the recorded reads keeps declaration order and passes over
  // symbols that are not tracked fields.
  for (Symbol* field : symbols) {
    if (flow_sets::contains(result.reads, field)) raiseUninitializedError(field);
  }
  // A constructor that cannot return creates no object: nothing is left
  // uninitialised at its end.
  if (!result.exitMet) return;
  // If one path returns with a and b initialised and another with a alone, `exits` is {a} and b is
  // reported.
  for (Symbol* field : symbols) {
    if (!flow_sets::contains(result.exits, field)) raiseUninitializedError(field);
  }
}

void FieldsValidator::raiseUninitializedError(Symbol* field) {
  if (field == nullptr) return;
  Node* node = nodeOf(field);
  // A field whose symbol has no node is still reported, at the fake location.
  log.error(ErrorCode::FieldNotInitialized, {node != nullptr ? node->getLoc() : SourceLocation::FAKE_LOCATION},
            {{"fqn", field->fqn}});
}

// Tries the cheapest test first: the whole class by its declarations, then each constructor by the
// form of its statements, and only then the graph. `members` must live through the loop, as the
// chooser and the node handler refer to it.
void FieldsValidator::visit(ClassDeclaration* node) {
  const ClassMembers members = collectClassMembers(node);
  if (fieldsAreInitialisedUpFront(members)) return;
  // Declared values must be plain too: a declaration's value is evaluated before the body.
  const bool plainDeclarations = std::all_of(members.fields.begin(), members.fields.end(),
                                             [](VariableDeclarator* field) { return isPlainValue(field->init.get()); });
  for (ConstructorDeclaration* constructor : members.constructors) {
    if (plainDeclarations && initialisesFieldsPlainly(constructor, members)) continue;
    validateConstructor(constructor, members);
  }
}

// The empty bodies from here on stop the walk at these nodes; the base class would go on to their
// children.
void FieldsValidator::visit(ExpressionStatement*) {}
void FieldsValidator::visit(VariableStatement*) {}
void FieldsValidator::visit(ConversionRule*) {}
void FieldsValidator::visit(ConstructorDeclaration*) {}
void FieldsValidator::visit(FunctionDeclaration*) {}
void FieldsValidator::visit(EmptyStatement*) {}
void FieldsValidator::visit(WrongStatement*) {}
void FieldsValidator::visit(EnumDeclaration*) {}
void FieldsValidator::visit(InterfaceDeclaration*) {}

}  // namespace zorv::compiler
