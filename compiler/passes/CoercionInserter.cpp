#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "common/Guard.h"
#include "common/PointerMap.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/generators/IConversionGenerator.h"
#include "compiler/passes/BodySummary.h"
#include "compiler/passes/ICoercionInserter.h"
#include "compiler/passes/INullableTransformer.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/passes/SlotInParent.h"
#include "compiler/passes/StatementWalk.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using ConversionOpt = IConversionGenerator::ConversionOpt;
using ConversionOpts = IConversionGenerator::ConversionOpts;

// Whether ITypeUtils::buildGenericArgsMap gives a map for a type. The service fills
// caches that are not safe across threads: a walk on one of several threads keeps
// its own answers and asks the service, under the shared lock, only about a type it
// has not met; a walk alone (no lock) asks the service directly.
class GenericMapAnswers {
 public:
  GenericMapAnswers(const ITypeUtils& typeUtils, std::mutex* lock) : typeUtils(typeUtils), lock(lock) {}

  bool has(const ZorvType& type) {
    if (lock == nullptr) return typeUtils.buildGenericArgsMap(type) != nullptr;
    // A class or interface named without arguments, the common object, is kept by its symbol.
    const bool plain = type.getKind() == ZorvType::Kind::STRUCT && !type.getGenericArgs();
    if (plain) {
      if (const bool* found = plainAnswers.find(type.getStructSymbol().get())) return *found;
    } else if (const auto found = answers.find(type); found != answers.end()) {
      return found->second;
    }
    bool answer = false;
    {
      const std::lock_guard<std::mutex> hold(*lock);
      answer = typeUtils.buildGenericArgsMap(type) != nullptr;
    }
    if (plain) {
      plainAnswers.put(type.getStructSymbol().get(), answer);
    } else {
      answers.emplace(type, answer);
    }
    return answer;
  }

 private:
  const ITypeUtils& typeUtils;
  std::mutex* lock;
  common::PointerMap<symbol_table::Struct, bool> plainAnswers;
  std::unordered_map<ZorvType, bool> answers;
};

// Brings the primitive results of calls that go through generic code or through
// methods into their static type: such a call may hand back any value. The walk
// also summarises each function body for the nullable lowering and the
// transformation marks, which run next; a body's summary is noted after the walk
// has left it, so it covers the conversions made in it.
class CoercionVisitorGenericCalls final : public StatementWalk<CoercionVisitorGenericCalls> {
 public:
  CoercionVisitorGenericCalls(const ITypeUtils& typeUtils, std::mutex* typeLock, IConversionGenerator& conversions,
                              const AstTransformUtils& utils, BodySummary& summary)
      : genericMaps(typeUtils, typeLock), conversions(conversions), utils(utils), summary(summary) {}

  using StatementWalk::visit;

  void visit(FunctionDeclaration* node) override { visitFunction(node); }
  void visit(ConstructorDeclaration* node) override { visitFunction(node); }
  void visit(FunctionExpression* node) override { visitFunction(node); }

  // The statements of a function's body are summarised one by one.
  void visit(BlockStatement* node) override {
    if (node != body) return statements(node->body);
    body = nullptr;
    std::vector<std::unique_ptr<Statement>>& list = node->body;
    const size_t length = list.size();
    for (size_t i = 0; i < length && i < list.size(); ++i) {
      const BodySummary::Bits outer = summary.enter();
      statement(list[i]);
      if (summary.leaveStatement(outer) && list[i]) {
        list[i]->setOwnMark(Node::OwnMark::WITHOUT_NULLABLE);
      }
    }
  }

  void visit(ThisExpression*) override { summary.add(BodySummary::THIS_OR_NESTED); }
  void visit(SuperExpression*) override { summary.add(BodySummary::THIS_OR_NESTED); }
  // A leaf passed by is noted as its visit would note it.
  void leaf(Expression* leaf) {
    if (isa<ThisExpression>(leaf) || isa<SuperExpression>(leaf)) summary.add(BodySummary::THIS_OR_NESTED);
  }

  // Members and binary operators are many: what `rewrites` asks of every one it
  // accepts is asked first. The operands are entered in the order of visitChildren.
  void visit(MemberExpression* node) override {
    descend(node->object);
    descend(node->property);
    noteOperator(node, node->safeNavigation || node->computed);
  }
  void visit(BinaryExpression* node) override {
    descend(node->left);
    descend(node->right);
    noteOperator(node, node->op == BinaryExpression::Op::COALESCE);
  }
  void visit(AssignmentExpression* node) override {
    descend(node->right);
    descend(node->left);
    noteOperator(node, true);
    noteWrite(node);
  }
  void visit(UpdateExpression* node) override {
    descend(node->argument);
    noteOperator(node, true);
    noteWrite(node);
  }

  // A class is summarised too.
  void visit(ClassDeclaration* node) override {
    auto saved = std::exchange(currentStruct, astutils::node_symbols::getSymbolOfNode(node));
    common::Guard restore([&] { currentStruct = std::move(saved); });
    const BodySummary::Bits outer = summary.enter();
    statements(node->body);
    summary.leaveContainer(node, outer);
  }

  void visit(InterfaceDeclaration* node) override {
    auto saved = std::exchange(currentStruct, astutils::node_symbols::getSymbolOfNode(node));
    common::Guard restore([&] { currentStruct = std::move(saved); });
    statements(node->body);
  }

  // Inner calls are coerced first, since the children are visited before the call.
  // The converted call's slot is looked up in its parent, so the walk tracks no slots.
  // While the nodes a converter made around a call are noted, calls are not converted.
  void visit(CallExpression* node) override {
    if (node == converted) return;
    descend(node->callee);
    descendAll(node->arguments);
    if (converted != nullptr) return;
    // Read in place; copied only for a call that is converted, whose records change.
    const ZorvType& recorded = global_annotation::getZorvType(node);
    if (!conversions.isConvertiblePrimitive(recorded) || !resultNeedsCoercion(node)) return;
    std::unique_ptr<Expression>* slot = slotInParent(node);
    if (slot == nullptr) return;
    const ZorvType type = recorded;
    conversions.applyConverter(*slot, type);
    if (slot->get() == node) return;
    converted = node;
    visitNode(slot->get());
    converted = nullptr;
  }

 private:
  template <class Function>
  void visitFunction(Function* node) {
    const BodySummary::Bits outer = summary.enter();
    BlockStatement* outerBody = std::exchange(body, node->body.get());
    enterBody(node);
    body = outerBody;
    summary.leave(node, outer);
  }

  template <class Operator>
  void noteOperator(Operator* node, bool candidate) {
    if (candidate && INullableTransformer::rewrites(node, utils)) summary.add(BodySummary::NULLABLE);
  }
  void noteWrite(Expression* node) {
    if (INullableTransformer::rewritesAsStatement(node)) summary.add(BodySummary::NULLABLE_WRITE);
  }

  bool resultNeedsCoercion(CallExpression* call) {
    Expression* callee = call->callee.get();
    if (callee == nullptr) return false;
    // An instantiated generic function or method.
    if (global_annotation::getZorvType(callee).hasGenericArgs()) return true;
    // A method called on an object of a class or interface type.
    if (auto* member = dyn_cast<MemberExpression>(callee)) {
      return !member->computed && member->object &&
             genericMaps.has(global_annotation::getZorvType(member->object.get()));
    }
    // A static method called by its bare name inside its class or interface.
    if (auto* identifier = dyn_cast<Identifier>(callee); identifier && currentStruct) {
      auto symbol = global_annotation::getSymbolOfDecl(identifier);
      auto* function = symbol ? dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(symbol.get())) : nullptr;
      return function != nullptr && global_annotation::hasStructSymbol(function);
    }
    return false;
  }

  GenericMapAnswers genericMaps;
  IConversionGenerator& conversions;
  const AstTransformUtils& utils;
  BodySummary& summary;
  std::shared_ptr<symbol_table::Symbol> currentStruct;
  // The body of the function the walk is in until the walk enters it, else null.
  BlockStatement* body = nullptr;
  // The call whose converter's nodes the walk is noting, or null.
  CallExpression* converted = nullptr;
};

// Converts the parameters of a function body on entry. With inBodyOnly, a function
// whose conversion would change more than its own body is left as it is and false is
// returned (see IConversionGenerator::convertParamsOnEntryInBody).
class ParamsConverter {
 public:
  explicit ParamsConverter(IConversionGenerator& conversions) : conversions(conversions) {}

  bool convert(ConstructorDeclaration* node, bool inBodyOnly = false) {
    if (!node->body) return true;
    // After a leading this(...) or super(...), which must stay the first statement.
    const size_t position = astutils::expressions::getAnotherConstrCall(node) != nullptr ? 1 : 0;
    return enter(node->params, node->body.get(), position, {}, inBodyOnly);
  }

  bool convert(FunctionDeclaration* node, bool inBodyOnly = false) {
    if (!node->body || transformation_annotation::isMarkAsPureAlias(node)) return true;
    return enter(node->params, node->body.get(), 0, optionsFor(node), inBodyOnly);
  }

  bool convert(FunctionExpression* node, bool inBodyOnly = false) {
    if (!node->body || transformation_annotation::isAuxFullInlineFuncExpr(node)) return true;
    return enter(node->params, node->body.get(), 0, optionsFor(node), inBodyOnly);
  }

  // A node of another kind is left alone.
  bool convert(Node* node, bool inBodyOnly = false) {
    if (auto* constructor = dyn_cast<ConstructorDeclaration>(node)) return convert(constructor, inBodyOnly);
    if (auto* function = dyn_cast<FunctionDeclaration>(node)) return convert(function, inBodyOnly);
    if (auto* expression = dyn_cast<FunctionExpression>(node)) return convert(expression, inBodyOnly);
    return true;
  }

 private:
  bool enter(const std::vector<std::unique_ptr<Parameter>>& params, BlockStatement* body, size_t position,
             ConversionOpts options, bool inBodyOnly) {
    if (inBodyOnly) return conversions.convertParamsOnEntryInBody(params, body, position, options);
    conversions.convertParamsOnEntry(params, body, position, options);
    return true;
  }

  // A function that external code may call cannot trust the types of its arguments.
  static ConversionOpts optionsFor(Node* function) {
    if (annotation::isMarkedAsMaybeSendToExternal(function)) return {ConversionOpt::UNTRUSTED_VALUE};
    return {};
  }

  IConversionGenerator& conversions;
};

// Converts the parameters of every function body on entry. Nested functions are
// handled before the function that holds them.
class ParamsOptimizationConversionVisitor final : public SkipTypeAnnotations<VisitorVisitChildrenByDefault> {
 public:
  explicit ParamsOptimizationConversionVisitor(IConversionGenerator& conversions) : converter(conversions) {}

  using SkipTypeAnnotations::visit;

  void visit(ConstructorDeclaration* node) override {
    visitChildren(node);
    converter.convert(node);
  }

  void visit(FunctionDeclaration* node) override {
    visitChildren(node);
    converter.convert(node);
  }

  void visit(FunctionExpression* node) override {
    visitChildren(node);
    converter.convert(node);
  }

 private:
  ParamsConverter converter;
};

// About as many functions as a program of its length holds (one in four lines, a
// little more than the library and the measured programs have): room made for
// them at once costs less than the tables the summaries would grow through.
size_t expectedFunctions(const Program& program) {
  const SourceLocation location = program.getLoc();
  if (location.isFake() || location.end.line < location.start.line) return 0;
  return (location.end.line - location.start.line) / 4;
}
size_t expectedFunctions(const parser::nodeutils::StatementRange& run) { return parser::nodeutils::linesOf(run) / 4; }

class CoercionInserterImpl final : public ICoercionInserter {
 public:
  CoercionInserterImpl(const ITypeUtils& typeUtils, AstModifyHelper& helper, IConversionGenerator& conversions)
      : typeUtils(typeUtils),
        helper(helper),
        utils(helper.getTransformUtils()),
        finder(*helper.getGlobalSymbolFinder()),
        conversions(conversions) {}

  void insert(Programs& programs, BodySummary& summary) override {
    CoercionVisitorGenericCalls visitor(typeUtils, nullptr, conversions, utils, summary);
    for (auto& program : programs) walkProgram(visitor, summary, program.get());
  }

  void insert(Programs& programs, BodySummary& summary, NodeModifiersManager& modifiers,
              const TaskRunner& runTasks) override {
    if (!runTasks) {
      // Room for the summaries of every program, made once.
      size_t functions = 0;
      for (const auto& program : programs) functions += expectedFunctions(*program);
      summary.expect(functions);
      insert(programs, summary);
      return;
    }
    // A walk of one thread: it notes into its own summary, which joins the caller's
    // after every program is walked. A program's walk changes only its own nodes and
    // makes no declaration: a converter is an operator or a call of a global.
    struct Walk {
      Walk(const ITypeUtils& typeUtils, std::mutex* typeLock, IConversionGenerator& conversions,
           const AstTransformUtils& utils)
          : visitor(typeUtils, typeLock, conversions, utils, summary) {}
      BodySummary summary;
      CoercionVisitorGenericCalls visitor;
    };
    finder.lookUpClassesForThreads();
    const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
    std::mutex typeLock;
    // A long program is walked in runs of its statements, each noting the program's
    // summary with the bits of what it holds: joined, they are the program's.
    const StatementRuns runs = statementRuns(programs);
    const auto walks = walkRunsAsTasks<Walk>(
        runs, runTasks, [&] { return std::make_unique<Walk>(typeUtils, &typeLock, conversions, utils); },
        [&](Walk& walk, size_t index) {
          walk.summary.expect(expectedFunctions(runs[index]));
          walkRun(walk.visitor, walk.summary, runs[index]);
        });
    for (auto& walk : walks) summary.absorb(std::move(walk->summary));
  }

  void insertParamsConversions(Programs& programs) override {
    ParamsOptimizationConversionVisitor visitor(conversions);
    for (auto& program : programs) visitor.visitNode(program.get());
  }

  void insertParamsConversions(const std::vector<Node*>& functions) override {
    ParamsConverter converter(conversions);
    for (Node* function : functions) converter.convert(function);
  }

  void insertParamsConversions(const std::vector<Node*>& functions, const TaskRunner& runTasks) override {
    if (!runTasks) {
      insertParamsConversions(functions);
      return;
    }
    // The list is converted in chunks on the threads, in any order: a conversion that
    // changes its own body alone makes no name and touches nothing shared. A function
    // whose conversion makes a converter function of the holder class (an array or
    // callback parameter of a function that external code may call) takes fresh names
    // and fills the generator's tables: it is left to this thread, which converts such
    // functions after the others, in their order.
    constexpr size_t CHUNK = 128;
    const size_t chunks = (functions.size() + CHUNK - 1) / CHUNK;
    std::vector<std::vector<Node*>> leftOver(chunks);
    helper.setUnsafeCastsShared(true);
    {
      const common::Guard unshared([&] { helper.setUnsafeCastsShared(false); });
      runTasks(chunks, [&](size_t chunk) {
        ParamsConverter converter(conversions);
        const size_t end = std::min(functions.size(), (chunk + 1) * CHUNK);
        for (size_t k = chunk * CHUNK; k < end; ++k) {
          if (!converter.convert(functions[k], true)) leftOver[chunk].push_back(functions[k]);
        }
      });
    }
    ParamsConverter converter(conversions);
    for (const std::vector<Node*>& left : leftOver) {
      for (Node* function : left) converter.convert(function);
    }
  }

 private:
  // The program is summarised too, with the bits of everything in it.
  static void walkProgram(CoercionVisitorGenericCalls& visitor, BodySummary& summary, Program* program) {
    const BodySummary::Bits outer = summary.enter();
    visitor.visitNode(program);
    summary.leaveContainer(program, outer);
  }

  static void walkRun(CoercionVisitorGenericCalls& visitor, BodySummary& summary,
                      const parser::nodeutils::StatementRange& run) {
    const BodySummary::Bits outer = summary.enter();
    visitor.visitRun(run);
    summary.leaveContainer(run.program, outer);
  }

  const ITypeUtils& typeUtils;
  AstModifyHelper& helper;
  const AstTransformUtils& utils;
  const GlobalSymbolFinder& finder;
  IConversionGenerator& conversions;
};

}  // namespace

std::unique_ptr<ICoercionInserter> ICoercionInserter::create(const ITypeUtils& typeUtils, AstModifyHelper& helper,
                                                             IConversionGenerator& conversions) {
  return std::make_unique<CoercionInserterImpl>(typeUtils, helper, conversions);
}

}  // namespace zorv::compiler
