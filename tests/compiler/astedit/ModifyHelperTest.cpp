// The modify helper's holder classes, deferred free members, synthesised methods,
// parameter helpers and block wrapping.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "ModifyHelperFixture.h"
#include "common/InternalError.h"
#include "common/Version.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/driver/Compiler.h"
#include "compiler/driver/Driver.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/transform/IAstTransformer.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/LoweringHarness.h"
#include "support/ZorvcProcess.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using namespace parser;
using compiler::AstModifyHelper;
using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;
using HolderType = AstModifyHelper::HolderType;
using Opt = AstModifyHelper::MethodCreateOpt;
using Graph = compiler::DirectedGraph<symbol_table::Symbol*>;

// Drives the modify helper through the operations that add members, parameters and blocks to a
// parsed tree, and checks the printed text together with parent links, symbols and dependency
// edges. Free members need their holder class first: it is made by
// createInternalFreeFunctionsContainers, then a member is built at once, and it joins the holder's
// body when its queued task runs. Methods go straight into their class and get their body from a
// callback or an empty block. Some tests run the whole compiler or the command-line program
// instead of the fixture, to see the holders placed by the real sequence of passes.
ZorvType funcType(std::vector<ZorvType> params, const ZorvType& result = Types::VOID()) {
  return TypeCreator::createFunctionTypeParamsByValue(result, std::move(params), {}, -1);
}

// A body callback that records what it was given and returns `{ return; }`-less empty block.
struct BodyProbe {
  // Stays null if the callback is not run, so comparing it with the made method also proves the
  // call.
  FunctionDeclaration* function = nullptr;
  std::shared_ptr<symbol_table::Scope> scope;
  AstModifyHelper::MethodBodyCallback callback(compiler::AstNodeCreator& creator) {
    // The lambda keeps this and the creator by reference, so the probe has to outlive the helper
    // call that runs it.
    return [this, &creator](FunctionDeclaration* f, const std::weak_ptr<symbol_table::Scope>& s) {
      function = f;
      scope = s.lock();
      return creator.createBlockStmt({}, scope);
    };
  }
};

// ---- Holders ----

TEST(Holders, FakeProgramAfterPrepareTransformAndHolderNodeWithoutEdges) {
  auto compiler = compiler::ICompiler::create();
  ASSERT_TRUE(compiler->parseAndAnalyse({{"/virtual/main.zorv", "external console;\nconsole.log(\"hi\");\n", false}}));
  std::vector<Program*> before;
  // Raw pointers are enough, as they are only compared later; prepareTransform may drop some of
  // these programs.
  for (const auto& program : compiler->getPrograms()) before.push_back(program.get());
  ASSERT_TRUE(compiler->prepareTransform());
  auto& programs = compiler->getPrograms();
  // The programs the lowering sees keep their order (the library programs that
  // nothing reaches are left out), and the holders' program follows them.
  ASSERT_GE(programs.size(), 2u);
  EXPECT_EQ(programs.front().get(), before.front());
  // Checks that the kept programs form a subsequence of the old list. With before = m, a, b and
  // programs = m, b, holders: m matches at 0, a is skipped, b matches at 2. A new or swapped
  // program would run next to the end and fail the assertion.
  size_t next = 0;
  // The last program is the holders' own and was not in the old list, so it stays out of this
  // loop.
  for (size_t i = 0; i + 1 < programs.size(); ++i) {
    while (next < before.size() && before[next] != programs[i].get()) ++next;
    ASSERT_LT(next, before.size()) << "program " << i << " is new or out of order";
    ++next;
  }
  Program* fake = programs.back().get();
  EXPECT_EQ(*fake->path, "<FAKE>");
  ASSERT_EQ(fake->body.size(), 1u);
  // The first pass gave every class, the holders too, its empty fake constructor;
  // after it come the static type-information objects of the types the lowering
  // registered and the free twins of library methods the inliner made.
  const std::string fakeShape = shape(fake->body[0].get());
  // rfind with position 0 finds the text only at the very start, so this is a prefix test; what
  // follows the constructor is checked member by member below.
  EXPECT_EQ(fakeShape.rfind("module t1 { class t2 { function t3(): void {} constructor() {} ", 0), 0u) << fakeShape;
  auto* globalHolder =
      static_cast<ClassDeclaration*>(static_cast<ModuleDeclaration*>(fake->body[0].get())->body[0].get());
  std::vector<symbol_table::Symbol*> members;
  std::vector<symbol_table::Symbol*> twins;
  // Members 0 and 1 are the empty function and the constructor matched by the prefix above.
  for (size_t i = 2; i < globalHolder->body.size(); ++i) {
    ASSERT_EQ(globalHolder->body[i]->kindId, StatementModifier::ID) << shape(globalHolder->body[i].get());
    auto* wrapped = static_cast<StatementModifier*>(globalHolder->body[i].get())->wrapped.get();
    // A twin goes into both lists: it must be allowed as a child of the holder, and it must also
    // really be one.
    if (isa<FunctionDeclaration>(wrapped)) {
      twins.push_back(static_cast<FunctionDeclaration*>(wrapped)->symbol.get());
      members.push_back(twins.back());
      continue;
    }
    // Each member is shaped alone, so its numbering starts again at t1.
    const std::string member = shape(globalHolder->body[i].get());
    // A type-information object, or the empty variable of one that is not built
    // (its type is named only in annotations).
    EXPECT_TRUE(member.rfind("static var t1 = { t2: '", 0) == 0 || member == "static var t1 = {}: external;") << member;
    ASSERT_EQ(wrapped->kindId, VariableStatement::ID) << member;
    members.push_back(static_cast<VariableStatement*>(wrapped)->declaration->declarators.front()->symbol.get());
  }
  // The main program got its holder right after the external statement.
  Program* main = programs.front().get();
  ASSERT_GE(main->body.size(), 2u);
  EXPECT_EQ(shape(main->body[1].get()), "class t1 { function t2(): void {} constructor() {} }");

  // The member symbols were gathered before these passes, while the graph is read after them.
  compiler->runDce();
  ASSERT_TRUE(compiler->transformAfterDce());
  const AstModifyHelper* helper = compiler->getHelpersHolder()->getModifyHelper();
  auto* holder = static_cast<ModuleDeclaration*>(fake->body[0].get())->body[0].get();
  EXPECT_EQ(helper->getInternalGlobalHolder(), holder);
  const Graph& graph = *helper->getDependencyGraph();
  const auto id = graph.getNodeId(helper->getInternalGlobalHolder()->symbol.get());
  // Without a node the edge checks below would say nothing, so stop here.
  ASSERT_NE(id, Graph::NO_NODE);
  // Nothing depends on the holder; it leads only to its own members, and to every twin.
  for (auto other : graph.nodesIdList()) EXPECT_FALSE(graph.hasEdge(other, id));
  // The check goes one way for plain members: a child of the holder must be a known member, but a
  // member need not be a child. Only for the twins is the edge required.
  std::unordered_set<Graph::NodeId> memberIds;
  for (symbol_table::Symbol* member : members) memberIds.insert(graph.getNodeId(member));
  for (auto child : graph.childNodes(id)) EXPECT_EQ(memberIds.count(child), 1u);
  for (symbol_table::Symbol* twin : twins) EXPECT_TRUE(graph.hasEdge(id, graph.getNodeId(twin)));
  // The main-file holder's symbol gets no node.
  EXPECT_EQ(graph.getNodeId(helper->getInternalMainFileHolder()->symbol.get()), Graph::NO_NODE);
}

TEST(Holders, DriverStepPutsTheMainFileHolderAfterExternalsAndImports) {
  // The dump is taken at this step, where the holder has only its constructor. The empty function
  // seen in the test above is added by a later pass.
  const std::string dump = lowerThrough("internal holders", "external a;\nimport System;\nint x = 1;\na;\n");
  EXPECT_EQ(dump.rfind("external a;\nimport System;\nclass t1 { constructor() {} }\nvar x", 0), 0u) << dump;
}

TEST(Holders, MainFileHolderPlacement) {
  // The holder goes behind the leading externals, imports and empty statements. In the first
  // source those are statements 0, 1 and 2, so it lands at 3. In the last source a; ends the run
  // at index 2, and the empty statement after it no longer counts. With nothing but such
  // statements, as in the second, it goes to the end.
  const struct {
    const char* source;
    size_t index;  // of the holder in the main program
  } cases[] = {
      {"external a;\nimport System;\n;\nvar x = 1;\na;\n", 3},
      {"external a;\n;\n", 2},
      {"var x = 1;\n", 0},
      {"external a;\nimport System;\na;\n;\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    ModifyHelperFixture h(c.source);
    AstModifyHelper::Programs programs;
    const size_t count = h.program()->body.size();
    h.helper.createInternalFreeFunctionsContainers(&programs, Maybe<Program*>(h.program()));
    ASSERT_EQ(h.program()->body.size(), count + 1);
    Statement* holder = h.program()->body[c.index].get();
    EXPECT_EQ(holder, h.helper.getInternalMainFileHolder());
    EXPECT_EQ(shape(holder), "class t1 { constructor() {} }");
    EXPECT_EQ(holder->parent, h.program());
    // The list gains only the program of the global holder; the main-file holder lives in the
    // existing main program.
    EXPECT_EQ(programs.size(), 1u);
  }
}

TEST(Holders, EmptyMainProgramGetsHolderInNewChildScope) {
  ModifyHelperFixture h("");
  AstModifyHelper::Programs programs;
  h.helper.createInternalFreeFunctionsContainers(&programs, Maybe<Program*>(h.program()));
  ASSERT_EQ(h.program()->body.size(), 1u);
  ClassDeclaration* holder = h.helper.getInternalMainFileHolder();
  EXPECT_EQ(h.program()->body[0].get(), holder);
  auto scope = holder->scope.lock();
  ASSERT_NE(scope, nullptr);
  // The class does not sit directly in the file scope here but in a new scope below it, even
  // though the program has no statement.
  EXPECT_NE(scope, h.fileScope());
  EXPECT_EQ(scope->parent.lock(), h.fileScope());
}

TEST(Holders, WithoutMainProgramOnlyTheGlobalHolderAndMainFileRequestsThrow) {
  ModifyHelperFixture h("var x = 1;\n");
  AstModifyHelper::Programs programs;
  const size_t count = h.program()->body.size();
  // The empty Maybe means there is no main program. The parsed file still exists, but the helper
  // is not told of it, so its body must keep its size.
  h.helper.createInternalFreeFunctionsContainers(&programs, {});
  EXPECT_EQ(h.program()->body.size(), count);
  EXPECT_NE(h.helper.getInternalGlobalHolder(), nullptr);
  EXPECT_EQ(h.helper.getInternalMainFileHolder(), nullptr);
  EXPECT_NE(h.helper.getInternalGlobalHolderScope(), nullptr);

  // Runs a request that has to throw. A normal return is reported by ADD_FAILURE, and an exception
  // of another type leaves the lambda and fails the test.
  const auto expectInternalError = [](const std::function<void()>& request) {
    try {
      request();
      ADD_FAILURE() << "no exception";
    } catch (const common::InternalError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Internal Error 60: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find("main-file holder"), std::string::npos) << e.what();
    }
  };
  // Shared by both creation requests and still empty at the end: the missing holder has to be
  // noticed before a task is stored.
  AstModifyHelper::QueuedTask task;
  expectInternalError([&] { h.helper.getInternalMainFileHolderScope(); });
  expectInternalError(
      [&] { h.helper.createFreeEmptyBodyInternalFunc(HolderType::MAIN_FILE, funcType({}), {}, &task); });
  expectInternalError([&] { h.helper.createFreeInternalVariable(HolderType::MAIN_FILE, Types::INT(), {}, &task); });
  EXPECT_FALSE(task);
}

// A compilation without main program (main file not required): the
// driver makes only the global holder, and main reports a request for the
// main-file holder as an internal error with exit code 1.
TEST(Holders, MissingMainFileHolderIsReportedByMain) {
  auto compiler = compiler::ICompiler::create();
  // The only source is a module without main code, so the missing main file has to be permitted
  // before analysis starts.
  compiler->allowMissingMainFile();
  ASSERT_TRUE(compiler->parseAndAnalyse({{"/virtual/m.zorv", "module Shapes { class Square { } }\n", false}}));
  ASSERT_TRUE(compiler->prepareTransform());
  compiler->runDce();
  ASSERT_TRUE(compiler->transformAfterDce());
  const AstModifyHelper* helper = compiler->getHelpersHolder()->getModifyHelper();
  EXPECT_NE(helper->getInternalGlobalHolder(), nullptr);
  EXPECT_EQ(helper->getInternalMainFileHolder(), nullptr);
  std::ostringstream err;
  // The wrapper turns the exception into text on the given stream and an exit code. The lambda
  // would return 0 if nothing were thrown, so a code of 1 can only come from the error path.
  const int code = compiler::runReportingInternalErrors(
      [&] {
        helper->getInternalMainFileHolderScope();
        return 0;
      },
      err);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err.str(),
            "Internal Error 60: Expected the main-file holder class, but the compilation has no main "
            "program.\n");
}

// ---- Deferred free members ----

class FreeMembers : public ::testing::Test {
 protected:
  FreeMembers() : h("external a;\nvar x = 1;\n") {
    // Both holders exist before a test body starts, as a free member of either kind needs its
    // holder.
    h.helper.createInternalFreeFunctionsContainers(&programs, Maybe<Program*>(h.program()));
  }
  ClassDeclaration* global() { return h.helper.getInternalGlobalHolder(); }
  // The global holder's program is the last in the list, and its first statement is the module
  // around the holder class.
  ModuleDeclaration* fakeModule() { return static_cast<ModuleDeclaration*>(programs.back()->body[0].get()); }

  ModifyHelperFixture h;
  AstModifyHelper::Programs programs;
};

TEST_F(FreeMembers, GlobalFunctionsJoinTheHolderInTaskOrder) {
  // Sized before use, because the helper gets pointers to the elements and a growing vector could
  // move them.
  AstModifyHelper::QueuedTasks tasks(2);
  FunctionDeclaration* first =
      h.helper.createFreeEmptyBodyInternalFunc(HolderType::GLOBAL, funcType({Types::INT()}), {}, &tasks[0]);
  FunctionDeclaration* second =
      h.helper.createFreeEmptyBodyInternalFunc(HolderType::GLOBAL, funcType({}, Types::INT()), {}, &tasks[1]);
  // Complete at once, but not yet members.
  ASSERT_EQ(global()->body.size(), 1u);
  // The direct parent is the static modifier. That modifier already names the holder as its parent
  // although the holder's body does not contain it yet.
  EXPECT_EQ(first->parent->parent, global());
  EXPECT_EQ(renumbered(printTree(first->parent)), "static function t1(t2: int): void {}");
  EXPECT_EQ(*compiler::global_annotation::getStructSymbol(first), global()->symbol);
  // The name is entered in the holder's scope at creation, so code made before the tasks run can
  // already look it up.
  EXPECT_NE(h.helper.getInternalGlobalHolderScope()->lookupLocally(first->id->name), nullptr);
  // The holder's node gets an edge to each member.
  EXPECT_TRUE(h.graph.hasEdge(h.graph.getNodeId(global()->symbol.get()), h.graph.getNodeId(first->symbol.get())));

  AstModifyHelper::execQueuedTasks(&tasks);
  EXPECT_TRUE(tasks.empty());
  // The constructor plus the two functions, in the order of the tasks and not of any name.
  ASSERT_EQ(global()->body.size(), 3u);
  EXPECT_EQ(global()->body[0]->kindId, ConstructorDeclaration::ID);
  EXPECT_EQ(static_cast<StatementModifier*>(global()->body[1].get())->wrapped.get(), first);
  EXPECT_EQ(static_cast<StatementModifier*>(global()->body[2].get())->wrapped.get(), second);
  EXPECT_EQ(global()->body[1]->parent, global());
}

TEST_F(FreeMembers, TaskDestroyedUnrunDestroysItsStatement) {
  std::weak_ptr<symbol_table::Symbol> variable;
  {
    // The inner block ends the task's life without running it.
    AstModifyHelper::QueuedTask task;
    VariableDeclarator* declarator = h.helper.createFreeInternalVariable(HolderType::GLOBAL, Types::INT(), {}, &task);
    // Three steps up from the declarator are the declaration, the variable statement and the
    // static modifier.
    EXPECT_EQ(renumbered(printTree(declarator->parent->parent->parent)), "static var t1: int;");
    // A weak pointer does not keep the symbol alive, so its expiry shows that the waiting
    // statement went away with the task.
    variable = declarator->symbol;
    EXPECT_FALSE(variable.expired());
  }
  EXPECT_TRUE(variable.expired());
  EXPECT_EQ(global()->body.size(), 1u);
  // A task run once is empty and running it again adds nothing.
  AstModifyHelper::QueuedTask task;
  h.helper.createFreeInternalVariable(HolderType::MAIN_FILE, Types::INT(), {}, &task);
  AstModifyHelper::execQueuedTask(&task);
  EXPECT_FALSE(task);
  AstModifyHelper::execQueuedTask(&task);
  // The constructor and one variable; a second run that repeated the insertion would give 3.
  EXPECT_EQ(h.helper.getInternalMainFileHolder()->body.size(), 2u);
}

TEST_F(FreeMembers, MainFileMemberAddsNoEdgeAndMarksNoModule) {
  compiler::DceResult result;
  AstModifyHelper::QueuedTask task;
  FunctionDeclaration* function = h.helper.createFreeEmptyBodyInternalFunc(HolderType::MAIN_FILE, funcType({}),
                                                                           Maybe<compiler::DceResult*>(&result), &task);
  // The mark is set before the task runs, as it would have to be for a global member to pass its
  // use on to the module.
  result.markAsUsed(function);
  // Counted between creation and the run, so the comparison below shows that the task itself adds
  // no node.
  const Graph::NodeId nodesBefore = h.graph.size();
  AstModifyHelper::execQueuedTask(&task);
  EXPECT_EQ(h.graph.getNodeId(function->symbol.get()), Graph::NO_NODE);
  EXPECT_EQ(h.graph.size(), nodesBefore);
  // The one entry is the function marked above: there is no surrounding module to mark for a
  // main-file holder.
  EXPECT_EQ(result.usedNodes.size(), 1u);
  EXPECT_EQ(h.helper.getInternalMainFileHolder()->body.back()->kindId, StatementModifier::ID);
}

TEST_F(FreeMembers, GlobalMemberMarksTheFakeModuleOnlyWhenItIsUsed) {
  for (bool used : {false, true}) {
    SCOPED_TRACE(used);
    compiler::DceResult result;
    AstModifyHelper::QueuedTask task;
    VariableDeclarator* declarator = h.helper.createFreeInternalVariable(HolderType::GLOBAL, Types::STRING(),
                                                                         Maybe<compiler::DceResult*>(&result), &task);
    // The task looks at the mark when it runs, so the mark has to come between creation and
    // execution.
    if (used) result.markAsUsed(declarator);
    AstModifyHelper::execQueuedTask(&task);
    // An unused member must leave the module unmarked, and a used one must mark it, so the result
    // equals the loop variable in both passes.
    EXPECT_EQ(result.isUsed(static_cast<Node*>(fakeModule())), used);
  }
}

TEST_F(FreeMembers, NullTaskIsRefused) {
  EXPECT_THROW(h.helper.createFreeInternalVariable(HolderType::GLOBAL, Types::INT(), {}, nullptr),
               common::InternalError);
  EXPECT_THROW(h.helper.createFreeEmptyBodyInternalFunc(HolderType::GLOBAL, funcType({}), {}, nullptr),
               common::InternalError);
  // The one node is the global holder's, made by the fixture. The refused calls must throw before
  // they add a node for a member.
  EXPECT_EQ(h.graph.size(), 1u);
}

// ---- Synthesised methods ----

class Methods : public ::testing::Test {
 protected:
  // Tests choose parts of K by position and kind: constructor 0 calls super, constructor 1 takes a
  // string and does not, and K holds the only conversion rule and the virtual method m.
  Methods()
      : h("class Base { public Base(int n) { } }\n"
          "class K : Base {\n"
          "  public K() { super(1); }\n"
          "  public K(string s) { }\n"
          "  static import(string s) { return new K(); }\n"
          "  public virtual void m(int a) { }\n"
          "}\n"
          "interface I { void n(); }\n"
          "class E { public E() { } }\n") {}

  std::shared_ptr<symbol_table::Class> classSymbol(const std::string& name) {
    return compiler::astutils::node_symbols::getSymbolOfNode(h.f.node<ClassDeclaration>(name));
  }
  ClassDeclaration* classDecl(const std::string& name) { return h.f.node<ClassDeclaration>(name); }
  // The class's constructors in member order.
  std::vector<ConstructorDeclaration*> constructors(const std::string& className) {
    return constructors(classDecl(className));
  }
  // Works on a declaration directly, so it also serves holder classes, which have no name in the
  // source to search for.
  static std::vector<ConstructorDeclaration*> constructors(ClassDeclaration* declaration) {
    std::vector<ConstructorDeclaration*> found;
    for (auto& member : declaration->body) {
      // A member with modifiers is nested, one wrapper for each modifier, so public K() is found
      // only after the wrappers are peeled off.
      Node* node = member.get();
      while (isa<StatementModifier>(node)) node = static_cast<StatementModifier*>(node)->wrapped.get();
      if (isa<ConstructorDeclaration>(node)) found.push_back(static_cast<ConstructorDeclaration*>(node));
    }
    return found;
  }

  ModifyHelperFixture h;
};

TEST_F(Methods, StaticOverridePropertyMethodGoesLastWithItsModifierChain) {
  BodyProbe probe;
  auto k = classSymbol("K");
  const size_t members = classDecl("K")->body.size();
  // The options come as a set, and their order here does not decide the nesting: the text below
  // has static outermost, then override, then property.
  auto symbol =
      h.helper.createMethodWithUniqId(funcType({Types::INT()}, Types::STRING()), k, probe.callback(h.creator()),
                                      {Opt::STATIC, Opt::OVERRIDE, Opt::PROPERTY, Opt::CANT_CAUSE_SPLIT});
  ASSERT_EQ(classDecl("K")->body.size(), members + 1);
  Statement* member = classDecl("K")->body.back().get();
  EXPECT_EQ(renumbered(printTree(member)), "static override property function t1(t2: int): string {}");
  EXPECT_EQ(member->parent, classDecl("K"));
  // The symbol points at the function inside the modifiers, not at the member that stands in the
  // class body.
  auto* function = static_cast<FunctionDeclaration*>(static_cast<Node*>(symbol->node));
  // The callback got the method and the class's member scope.
  EXPECT_EQ(probe.function, function);
  EXPECT_EQ(probe.scope, k->scope);
  EXPECT_EQ(function->body->parent, function);
  EXPECT_EQ(*compiler::global_annotation::getStructSymbol(function), k);
  // This mark has no matching option in the call; the helper sets it by itself.
  EXPECT_TRUE(compiler::annotation::isMarkedAsNoGenericRttiParams(function));
  EXPECT_TRUE(compiler::annotation::isMarkedAsCantCauseSplit(function));
  // An option that was not asked for must leave its mark unset.
  EXPECT_FALSE(compiler::annotation::isMarkedAsForceInline(function));
  EXPECT_TRUE(h.graph.hasEdge(h.graph.getNodeId(k.get()), h.graph.getNodeId(symbol.get())));
}

TEST_F(Methods, AddFirstGivesABareFunctionAsFirstMember) {
  BodyProbe probe;
  auto symbol = h.helper.createMethodWithUniqId(funcType({}), classSymbol("K"), probe.callback(h.creator()),
                                                {Opt::ADD_FIRST, Opt::FORCE_INLINE});
  Statement* first = classDecl("K")->body.front().get();
  EXPECT_EQ(renumbered(printTree(first)), "function t1(): void {}");
  // With no modifier asked for, the member is the function itself, so symbol and class body name
  // the same node.
  EXPECT_EQ(static_cast<Node*>(symbol->node), first);
  EXPECT_TRUE(compiler::annotation::isMarkedAsForceInline(static_cast<FunctionDeclaration*>(first)));
  // Unlike the static method above, this one gets no node and no edge.
  EXPECT_EQ(h.graph.size(), 0u);
}

// A method made with an empty body: the body is a block in the class's member
// scope; the method goes first or last, its symbol entered into that scope unless
// unlisted, and it belongs to the class.
TEST_F(Methods, EmptyMethodHasABlockInTheMemberScopeAndIsListedUnlessAsked) {
  struct Row {
    const char* what;
    compiler::AstModifyHelper::MethodCreateOpts options;
    bool first;
    // Whether looking the name up in the class's member scope gives the method's symbol.
    bool listed;
  };
  const Row rows[] = {
      {"last, listed", {}, false, true},
      {"first, listed", {Opt::ADD_FIRST}, true, true},
      {"first, unlisted", {Opt::ADD_FIRST, Opt::UNLISTED}, true, false},
  };
  auto k = classSymbol("K");
  for (const Row& row : rows) {
    // Counted anew for each row, since the methods of earlier rows stay in K.
    const size_t members = classDecl("K")->body.size();
    auto symbol = h.helper.createEmptyMethodWithUniqId(funcType({}), k, row.options);
    ASSERT_EQ(classDecl("K")->body.size(), members + 1) << row.what;
    Statement* placed = row.first ? classDecl("K")->body.front().get() : classDecl("K")->body.back().get();
    auto* function = static_cast<FunctionDeclaration*>(static_cast<Node*>(symbol->node));
    EXPECT_EQ(placed, function) << row.what;
    EXPECT_EQ(function->parent, classDecl("K")) << row.what;
    EXPECT_EQ(renumbered(printTree(function)), "function t1(): void {}") << row.what;
    ASSERT_NE(function->body, nullptr) << row.what;
    EXPECT_TRUE(function->body->body.empty()) << row.what;
    EXPECT_EQ(function->body->parent, function) << row.what;
    // The empty body shares the member scope of the class and does not open one of its own.
    EXPECT_EQ(function->body->scope.lock(), k->scope) << row.what;
    EXPECT_EQ(function->scope.lock(), k->scope) << row.what;
    EXPECT_EQ(*compiler::global_annotation::getStructSymbol(function), k) << row.what;
    // For the unlisted row the lookup must give something other than the symbol, so both sides are
    // false; for the others both are true.
    EXPECT_EQ(k->scope->lookupLocally(function->id->name) == symbol, row.listed) << row.what;
  }
}

TEST_F(Methods, EmptyCallbackThrowsAndAddsNothing) {
  const size_t members = classDecl("K")->body.size();
  // The empty braces make a std::function without a target, and calling it throws. The size check
  // below shows that no half-made method stays in the class.
  EXPECT_THROW(h.helper.createMethodWithUniqId(funcType({}), classSymbol("K"), {}, {}), std::bad_function_call);
  EXPECT_THROW(h.helper.createFuncExpr(funcType({}), {}, h.fileScope()), std::bad_function_call);
  EXPECT_EQ(classDecl("K")->body.size(), members);
}

TEST_F(Methods, OverrideAndInterfaceMethods) {
  // The overridden method belongs to K as well; that is enough here, as the test is about the
  // links and the copied signature.
  auto* overridden = h.f.node<FunctionDeclaration>("m");
  BodyProbe probe;
  auto symbol = h.helper.createOverrideMethodWithUniqId(overridden, classSymbol("K"), probe.callback(h.creator()));
  EXPECT_EQ(renumbered(printTree(classDecl("K")->body.back().get())), "override function t1(t2: int): void {}");
  auto* function = static_cast<FunctionDeclaration*>(static_cast<Node*>(symbol->node));
  EXPECT_EQ(compiler::global_annotation::getParentOverrideMethods(function),
            std::vector<std::shared_ptr<symbol_table::Symbol>>{overridden->symbol});
  // The link is kept on both sides: the new method lists its parent by shared pointer, and the
  // parent lists the child by raw pointer, so the two do not keep each other alive.
  EXPECT_EQ(compiler::global_annotation::getChildrenOverrideMethods(overridden),
            std::vector<symbol_table::Symbol*>{symbol.get()});

  auto* interface = h.f.node<InterfaceDeclaration>("I");
  auto interfaceSymbol = compiler::astutils::node_symbols::getSymbolOfNode(interface);
  // An interface method has no body, so no callback is passed and the printed text ends in a
  // semicolon.
  auto method = h.helper.createInterfaceMethodWithUniqId(funcType({Types::BOOLEAN()}), interfaceSymbol);
  EXPECT_EQ(renumbered(printTree(interface->body.back().get())), "function t1(t2: bool): void;");
  EXPECT_EQ(interface->body.back()->parent, interface);
  EXPECT_EQ(static_cast<Node*>(method->node), interface->body.back().get());
}

TEST_F(Methods, ConvertToStaticMethodLeavesTheRuleEmpty) {
  auto* rule = h.f.node<ConversionRule>();
  // Remembered to show that the body is moved into the method and not copied.
  Node* body = rule->body.get();
  auto symbol = h.helper.convertToStaticMethod(rule);
  Statement* member = classDecl("K")->body.back().get();
  const std::string text = renumbered(printTree(member));
  // Only the text up to the return type is compared; the body is searched for separately below.
  EXPECT_EQ(text.rfind("static function t1(s: string): ", 0), 0u) << text;
  EXPECT_NE(text.find("{ return new K("), std::string::npos) << text;
  auto* function = static_cast<FunctionDeclaration*>(static_cast<Node*>(symbol->node));
  EXPECT_EQ(function->body.get(), body);
  EXPECT_EQ(body->parent, function);
  // A moved parameter has to name the method as its parent, or walks up the tree would end at the
  // emptied rule.
  EXPECT_EQ(function->params.front()->parent, function);
  EXPECT_EQ(member->parent, classDecl("K"));
  EXPECT_TRUE(rule->params.empty());
  EXPECT_EQ(rule->body, nullptr);
  // The rule stays in the class as an empty shell. Its direct parent is the static modifier, so
  // the class is two steps up.
  EXPECT_EQ(rule->parent->parent, classDecl("K"));
}

// The code generator writes a module class's static methods only in the dependency
// order: a rule turned into one needs its node there, after its class's.
TEST(ConvertToStaticMethod, ModuleClassesGiveTheMethodAnEdgeFromItsClass) {
  // The class stands in the main file, in a module, in a module with a dotted name and in a nested
  // module, with both import and export rules among them.
  const struct {
    const char* source;
    bool inOrder;
  } cases[] = {
      {"class K {\n  static import(external e) { return new K(); }\n}\n", false},
      {"module M {\n  public class K {\n    static export(K k) { return (external) 1; }\n  }\n}\n", true},
      {"module M.N {\n  public class K {\n    static import(external e) { return new K(); }\n  }\n}\n", true},
      {"module P {\n  module Q {\n    public class K {\n      static import(external e) { return new K(); }\n"
       "    }\n  }\n}\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    ModifyHelperFixture h(c.source);
    auto klass = compiler::astutils::node_symbols::getSymbolOfNode(h.f.node<ClassDeclaration>("K"));
    auto method = h.helper.convertToStaticMethod(h.f.node<ConversionRule>());
    const Graph::NodeId classId = h.graph.getNodeId(klass.get());
    const Graph::NodeId methodId = h.graph.getNodeId(method.get());
    if (c.inOrder) {
      ASSERT_NE(methodId, Graph::NO_NODE);
      EXPECT_TRUE(h.graph.hasEdge(classId, methodId));
      // Exactly the class and the method: converting must not bring other symbols into the order.
      EXPECT_EQ(h.graph.size(), 2u);
    } else {
      // A main-file class writes its static methods among its members.
      EXPECT_EQ(h.graph.size(), 0u);
    }
  }
}

TEST_F(Methods, FuncExprGetsItsBodyFromTheCallback) {
  std::shared_ptr<symbol_table::Scope> given;
  FunctionExpression* seen = nullptr;
  // The callback runs inside this call, when the expression already exists but has no body, which
  // is why the pointer it stores can be compared with the result.
  auto expression = h.helper.createFuncExpr(
      funcType({Types::INT()}, Types::INT()),
      [&](FunctionExpression* e, const std::weak_ptr<symbol_table::Scope>& s) {
        seen = e;
        given = s.lock();
        std::vector<std::unique_ptr<Statement>> body;
        body.push_back(h.creator().createReturnStmt(h.creator().createNumericLiteral(1, given, Types::INT()), given,
                                                    Types::NONE()));
        return h.creator().createBlockStmt(std::move(body), given);
      },
      h.fileScope());
  EXPECT_EQ(seen, expression.get());
  // A function expression hands on the scope it was made with, whereas a method's callback gets
  // the member scope of its class.
  EXPECT_EQ(given, h.fileScope());
  EXPECT_EQ(renumbered(printTree(expression.get())), "function(t1: int): int { return 1; }");
  EXPECT_EQ(expression->body->parent, expression.get());
}

// ---- Parameters ----

TEST_F(Methods, AddUniqNameParamPutsTheNewestFirstAndKeepsTheOriginalType) {
  ConstructorDeclaration* constructor = constructors("K").at(1);
  // Read before the first parameter is added, since the constructor's type changes with each call.
  const ZorvType original = TypeCreator::getTypeOfNode(constructor);
  auto first = h.helper.addUniqNameParamTo(constructor, Types::EXTERNAL());
  // Each new parameter goes to the front, so the list ends up as second, first, s.
  auto second = h.helper.addUniqNameParamTo(constructor, Types::EXTERNAL());
  ASSERT_EQ(constructor->params.size(), original.getFormalParamsNumber() + 2);
  EXPECT_EQ(compiler::astutils::node_symbols::getSymbolOfNode(constructor->params[0].get()), second);
  EXPECT_EQ(compiler::astutils::node_symbols::getSymbolOfNode(constructor->params[1].get()), first);
  EXPECT_EQ(constructor->params[0]->parent, constructor);
  // The recorded type is the one from before both calls; the second call must not overwrite it
  // with the type that already has one extra parameter.
  EXPECT_EQ(compiler::annotation::getOrigFuncType(constructor), original);
  // The current type grows along with the parameter list, here from one to three, so calls checked
  // against it match the new list.
  const ZorvType now = compiler::global_annotation::getZorvType(constructor);
  EXPECT_EQ(now.getFormalParamsNumber(), original.getFormalParamsNumber() + 2);
  EXPECT_EQ((*now.getParamTypes(-1))[0], Types::EXTERNAL());
  // The parameter is declared in the body's scope.
  EXPECT_EQ(constructor->body->scope.lock()->lookupLocally(
                static_cast<FormalParameter*>(constructor->params[0].get())->id->name),
            second);

  auto* method = h.f.node<FunctionDeclaration>("m");
  const ZorvType methodType = TypeCreator::getTypeOfNode(method);
  h.helper.addUniqNameParamTo(method, Types::EXTERNAL());
  // The one parameter a and the new one: methods are handled like constructors, including the
  // recorded original type.
  EXPECT_EQ(method->params.size(), 2u);
  EXPECT_EQ(compiler::annotation::getOrigFuncType(method), methodType);
}

// `this.<field> = <param>;` in K's constructor, which calls super(1), and in the
// constructor of a holder class, whose body is empty.
TEST_F(Methods, ParamAssignmentGoesAfterSuperCallOrFirst) {
  AstModifyHelper::Programs programs;
  h.helper.createInternalFreeFunctionsContainers(&programs, {});
  ClassDeclaration* holder = h.helper.getInternalGlobalHolder();
  const struct {
    ClassDeclaration* declaration;
    // Where the assignment has to land. K's constructor has super(1) at 0, so it goes to 1 and the
    // field is written after the base constructor has run; the holder's body is empty, so it goes
    // to 0.
    size_t index;
  } cases[] = {{classDecl("K"), 1}, {holder, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    auto fieldSymbol = h.creator().createField(Types::INT(), c.declaration, {});
    ConstructorDeclaration* constructor = constructors(c.declaration).at(0);
    const size_t before = constructor->body->body.size();
    // The parameter has to exist before the assignment is made, because the assignment refers to
    // its symbol.
    auto param = h.helper.addUniqNameParamTo(constructor, Types::INT());
    h.helper.addParamToSymAssignment(fieldSymbol, param, constructor);
    ASSERT_EQ(constructor->body->body.size(), before + 1);
    Statement* statement = constructor->body->body[c.index].get();
    EXPECT_EQ(statement->parent, constructor->body.get());
    ASSERT_EQ(statement->kindId, ExpressionStatement::ID);
    auto* assignment = static_cast<ExpressionStatement*>(statement)->expression.get();
    ASSERT_EQ(assignment->kindId, AssignmentExpression::ID);
    auto* left = static_cast<AssignmentExpression*>(assignment)->left.get();
    auto* right = static_cast<AssignmentExpression*>(assignment)->right.get();
    ASSERT_EQ(left->kindId, MemberExpression::ID);
    EXPECT_EQ(static_cast<MemberExpression*>(left)->object->kindId, ThisExpression::ID);
    // Names are placeholders, so the two sides are identified by their symbols.
    EXPECT_EQ(compiler::global_annotation::getSymbolOfDecl(left), fieldSymbol);
    EXPECT_EQ(compiler::global_annotation::getSymbolOfDecl(right), param);
  }
}

TEST_F(Methods, ParamBecomesVariableStatement) {
  ConstructorDeclaration* constructor = constructors("K").at(1);
  auto symbol = h.helper.addUniqNameParamTo(constructor, Types::INT());
  // The list holds a more general node type, so ownership is taken out with release and given to a
  // pointer of the exact type.
  std::unique_ptr<FormalParameter> param(static_cast<FormalParameter*>(constructor->params.front().release()));
  // The release left a null entry at the front, which has to go before the constructor's tree is
  // used again.
  constructor->params.erase(constructor->params.begin());
  auto statement = h.helper.transformParamToVarStmt(
      std::move(param), h.creator().createNumericLiteral(7, h.fileScope(), Types::INT()), h.fileScope());
  EXPECT_EQ(renumbered(printTree(statement.get())), "var t1 = 7: int;");
  VariableDeclarator* declarator = statement->declaration->declarators.front().get();
  // The variable takes over the parameter's symbol, so references made to the parameter now mean
  // the variable without being changed.
  EXPECT_EQ(declarator->symbol, symbol);
  // The symbol has to point to its new declaration, or it would still lead to the parameter node
  // that was given away.
  EXPECT_EQ(static_cast<Node*>(symbol->node), declarator);
}

// ---- Block wrapping ----

TEST(BlockWrapping, KeepsABlockAndWrapsAnythingElse) {
  ModifyHelperFixture h("external a, b;\nif (a) { b; }\nif (a) b;\n");
  auto ifs = h.f.nodes<IfStatement>();
  ASSERT_EQ(ifs.size(), 2u);
  Statement* block = ifs[0]->consequent.get();
  // The helper takes the address of the owning slot because it may have to replace what the slot
  // holds; a block is returned as it is.
  EXPECT_EQ(h.helper.toBlockStmt(&ifs[0]->consequent), block);
  EXPECT_EQ(ifs[0]->consequent.get(), block);

  Statement* single = ifs[1]->consequent.get();
  // Read before the call, to compare with the scope of the new block.
  auto scope = single->scope.lock();
  BlockStatement* wrapped = h.helper.toBlockStmt(&ifs[1]->consequent);
  EXPECT_EQ(ifs[1]->consequent.get(), wrapped);
  ASSERT_EQ(wrapped->body.size(), 1u);
  // The same node moves into the block, so pointers to it held elsewhere stay valid.
  EXPECT_EQ(wrapped->body[0].get(), single);
  EXPECT_EQ(single->parent, wrapped);
  EXPECT_EQ(wrapped->parent, ifs[1]);
  // The block takes the scope of the statement it wraps and opens no new one, so names resolve as
  // before.
  EXPECT_EQ(wrapped->scope.lock(), scope);
  EXPECT_EQ(printTree(ifs[1]), "if (a) { b; }");
}

}  // namespace
}  // namespace zorv::testing

namespace zorv::testing {
namespace {

// The holders are left out of the output while nothing uses them.
TEST(HolderOutput, ConsoleProgramIsUnchangedAndRunsUnderNode) {
  TempDir dir;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // compiler reads it.
  std::ofstream(dir.path / "main.zorv") << "external console;\nconsole.log(\"hi\");\n";
  const ZorvcRun run = runZorvc(dir.path, {"main.zorv", "-o", "out.js"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  // Binary mode keeps line endings as written, since the whole output is compared character by
  // character.
  std::ifstream in(dir.path / "out.js", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // The full text is compared, so any leftover of a holder class or its module would show. The
  // version comes from the constant and need not be edited here.
  EXPECT_EQ(text.str(), "// Compiled with Zorv v." + std::string(zorv::common::VERSION) +
                            "\n\n!function(){!function(){console.log(\"hi\");}();}();");
  // The output has been checked by now, so a machine without node loses only the run itself.
  if (std::system("command -v node > /dev/null 2>&1") != 0) GTEST_SKIP() << "node not found";
  // Errors go into the same file as the output, so a message from node would spoil the comparison
  // below.
  const std::string command = "cd '" + dir.path.string() + "' && node out.js > node.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream printed(dir.path / "node.txt");
  std::ostringstream output;
  output << printed.rdbuf();
  EXPECT_EQ(output.str(), "hi\n");
}

}  // namespace
}  // namespace zorv::testing
