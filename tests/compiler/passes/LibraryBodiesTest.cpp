// Bodies that the main lowering writes for library functions: native methods,
// the internal toString methods, and the length methods of function values.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LoweringDump.h"
#include "common/DirectedGraph.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/driver/Compiler.h"
#include "compiler/generators/IInternalFuncGenerator.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;
namespace annotation = compiler::annotation;

// Each class changes one condition for writing a body. One has a single instance field, and its
// static count does not stop that field from serving as the receiver; NoField has no field and
// TwoFields has two, so neither offers one clear receiver. Varargs has its single field but also a
// variadic parameter, and freeNative belongs to no class. Adding an instance field to One would
// change what its rows test.
const char* const NATIVES =
    "module Lib {\n"
    "  class One {\n"
    "    private int mValue = 0;\n"
    "    private static int count = 0;\n"

    "    public string show(int a, string b) { NATIVE; }\n"
    "    public static int parse(string t) { NATIVE; }\n"
    "    public void touch() { NATIVE; }\n"
    "  }\n"
    "  class NoField { public string show() { NATIVE; } }\n"
    "  class TwoFields {\n"
    "    private int a = 0; private int b = 0;\n"
    "    public string show() { NATIVE; }\n"
    "  }\n"
    "  class Varargs {\n"
    "    private int v = 0;\n"
    "    public string show(int a, ...int more) { NATIVE; }\n"
    "  }\n"
    "  string freeNative(int a) { NATIVE; }\n"
    "}\n";

// Every function of that name in every program, library included.
std::vector<parser::FunctionDeclaration*> functionsNamed(LoweringHarness& harness, const std::string& owner,
                                                         const std::string& name) {
  // The whole qualified name is compared, so owner "Lib.One" and name "show" match "Lib.One.show"
  // but not the show of NoField. Functions without a symbol are passed over, and overloads all
  // land in the list.
  std::vector<parser::FunctionDeclaration*> found;
  for (auto& program : harness.compiler().getPrograms()) {
    for (parser::Node* node : allNodes(program.get())) {
      if (!parser::isa<parser::FunctionDeclaration>(node)) continue;
      auto* function = static_cast<parser::FunctionDeclaration*>(node);
      if (function->symbol && function->symbol->fqn == owner + "." + name) found.push_back(function);
    }
  }
  return found;
}

// Throws when there is no match or more than one, so a test cannot go on with an arbitrary
// overload; gtest reports the exception as a failure of that test. The pointer refers into a tree
// that the harness keeps, so it must not outlive the harness.
parser::FunctionDeclaration* functionNamed(LoweringHarness& harness, const std::string& owner,
                                           const std::string& name) {
  auto found = functionsNamed(harness, owner, name);
  if (found.size() != 1) throw std::out_of_range("not one function " + owner + "." + name);
  return found.front();
}

// Runs eligible and ineligible native methods through one lowering. An eligible one gets a
// forwarding body, loses its native mark and is marked for inlining; an ineligible one must keep
// its text and both marks as they were.
TEST(NativeBodies, CallTheJavaScriptMethodOrStopUnchanged) {
  LoweringHarness harness({{"main", "import System;\n"}, {"lib", NATIVES, true}});
  // System.Boolean has no native method of its own; one is marked here.
  parser::FunctionDeclaration* booleanMethod = functionNamed(harness, "System.Boolean", "compare");
  // Dump and inline flag are read before the lowering, since they are the reference for the last
  // three checks. The native mark set next is what makes the method a candidate at all.
  const std::string booleanBefore = LoweringHarness::dump(booleanMethod);
  const bool booleanInline = annotation::isMarkedAsForceInline(booleanMethod);
  annotation::markAsNative(booleanMethod);
  // An expected body is compared with the function's body alone. An empty one switches to
  // comparing the dump of the whole declaration with the one taken earlier.
  struct Row {
    const char* owner;
    const char* name;
    const char* body;  // empty: left exactly as it was
  };
  // In show, both parameters and the field are cast to external and the call goes to this.mValue.
  // The static parse has no instance, so it is called on the class name One. The void touch still
  // gets a return in front of its call.
  const std::vector<Row> rows = {
      {"Lib.One", "show",
       "{ return unsafe_cast<external>(this.mValue).show(unsafe_cast<external>(a), unsafe_cast<external>(b)); }"},
      {"Lib.One", "parse", "{ return One.parse(unsafe_cast<external>(t)); }"},
      {"Lib.One", "touch", "{ return unsafe_cast<external>(this.mValue).touch(); }"},
      {"Lib.NoField", "show", ""},
      {"Lib.TwoFields", "show", ""},
      {"Lib.Varargs", "show", ""},
      {"Lib", "freeNative", ""},
  };
  // Both lists run parallel to rows by index and must be filled before the pass, which edits the
  // declarations in place. Reading them later would compare the result with itself.
  std::vector<std::string> before;
  std::vector<bool> inlineBefore;
  for (const Row& row : rows) {
    parser::FunctionDeclaration* function = functionNamed(harness, row.owner, row.name);
    before.push_back(LoweringHarness::dump(function));
    inlineBefore.push_back(annotation::isMarkedAsForceInline(function));
  }

  harness.runThrough("main lowering");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // The function is looked up again by name after the pass, so this check does not depend on a
    // pointer taken before it.
    parser::FunctionDeclaration* function = functionNamed(harness, row.owner, row.name);
    const std::string what = std::string(row.owner) + "." + row.name;
    if (*row.body == '\0') {
      EXPECT_EQ(LoweringHarness::dump(function), before[i]) << what;
      EXPECT_TRUE(annotation::isMarkedAsNative(function)) << what;
      EXPECT_EQ(annotation::isMarkedAsForceInline(function), inlineBefore[i]) << what;
    } else {
      EXPECT_EQ(LoweringHarness::dump(function->body.get()), row.body) << what;
      // The native mark has to go once a body exists, while the force-inline mark has to appear.
      // The two flags are checked apart because a right body alone would not show either change.
      EXPECT_FALSE(annotation::isMarkedAsNative(function)) << what;
      EXPECT_TRUE(annotation::isMarkedAsForceInline(function)) << what;
    }
  }
  EXPECT_EQ(LoweringHarness::dump(booleanMethod), booleanBefore);
  EXPECT_TRUE(annotation::isMarkedAsNative(booleanMethod));
  EXPECT_EQ(annotation::isMarkedAsForceInline(booleanMethod), booleanInline);
}

// Both methods start with an internal mark, asserted before the pass so that the later checks for
// its absence prove the lowering removed it. The t1 in the expected bodies is a placeholder name
// numbered by the dump; Object puts it between "[object " and "]", Exception puts it before ": "
// and the message.
TEST(InternalBodies, ToStringOfObjectAndExceptionReadTheClassName) {
  LoweringHarness harness("import System;\n");
  parser::FunctionDeclaration* objectToString = functionNamed(harness, "System.Object", "toString");
  parser::FunctionDeclaration* exceptionToString = functionNamed(harness, "System.Exception", "toString");
  ASSERT_TRUE(annotation::isMarkedAsInternal(objectToString));
  ASSERT_TRUE(annotation::isMarkedAsInternal(exceptionToString));
  harness.runThrough("main lowering");
  EXPECT_EQ(LoweringHarness::dump(objectToString->body.get()), "{ return ('[object ' + this.t1) + ']'; }");
  EXPECT_EQ(LoweringHarness::dump(exceptionToString->body.get()), "{ return (this.t1 + ': ') + this.getMessage(); }");
  EXPECT_FALSE(annotation::isMarkedAsInternal(objectToString));
  EXPECT_FALSE(annotation::isMarkedAsInternal(exceptionToString));
  // Function.length is internal too, but no body is made for it.
  EXPECT_TRUE(annotation::isMarkedAsInternal(functionNamed(harness, "System.Function", "length")));
}

// An internal-function generator over the services of a compiled program.
class LengthMethods : public ::testing::Test {
 protected:
  // The harness is never run through the lowering here, so the methods a test sees come from its
  // own calls to the generator. The initialisers follow the order of the member declarations,
  // because that order decides construction.
  LengthMethods()
      : harness("import System;\n"),
        finder(*harness.compiler().getGlobalSymbolFinder()),
        wrappers(finder),
        modifiers(finder),
        typeUtils(compiler::ITypeUtils::create(finder, wrappers)),
        utils(finder, wrappers, modifiers),
        helper(&finder, modifiers, wrappers, *typeUtils, utils, &graph),
        generator(compiler::IInternalFuncGenerator::create(finder, helper)) {}

  // Builds a function type whose parameters are all named "p". The index -1 means no variadic
  // parameter, and 1 with two parameters makes the second one variadic. The names are made first,
  // since params is moved from in the return statement.
  static ZorvType function(std::vector<ZorvType> params, int variadicIndex, const ZorvType& result = Types::VOID()) {
    std::vector<std::string> names(params.size(), "p");
    return TypeCreator::createFunctionTypeParamsByValue(result, std::move(params), names, variadicIndex);
  }

  // The generated method: its body, and the wrapper that makes it a property.
  std::string describe(const std::shared_ptr<symbol_table::Symbol>& method) {
    // A suffix is added only for a property that is missing. A plain "{ return 2; }" therefore
    // also states that the method is marked for inlining, is marked as unable to cause a split and
    // sits in a property modifier.
    auto* declaration = static_cast<parser::FunctionDeclaration*>(static_cast<parser::Node*>(method->node));
    std::string text = LoweringHarness::dump(declaration->body.get());
    if (!annotation::isMarkedAsForceInline(declaration)) text += " not-inline";
    if (!annotation::isMarkedAsCantCauseSplit(declaration)) text += " may-split";
    // The null test comes first because a method without a parent has no kind to ask for, and the
    // kind test must pass before the cast that reads the modifier.
    if (declaration->parent == nullptr || !parser::isa<parser::StatementModifier>(declaration->parent) ||
        static_cast<parser::StatementModifier*>(declaration->parent)->modifier != parser::Modifiers::PROPERTY) {
      text += " not-property";
    }
    return text;
  }

  // Counts the entries in the body of the system function class. The tests compare this number
  // before and after a request to see whether the generator added a method or reused one.
  size_t functionMembers() { return functionClass()->body.size(); }
  parser::ClassDeclaration* functionClass() {
    return static_cast<parser::ClassDeclaration*>(static_cast<parser::Node*>(finder.getSystemFunctionSymbol()->node));
  }

  // Keep this order: finder refers to an object obtained from the harness, the later services are
  // built from finder and from each other, and helper takes the address of graph. Members are
  // destroyed in reverse, so each user goes before what it refers to.
  LoweringHarness harness;
  compiler::GlobalSymbolFinder& finder;
  compiler::WrapperManager wrappers;
  compiler::NodeModifiersManager modifiers;
  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  compiler::AstTransformUtils utils;
  compiler::DirectedGraph<symbol_table::Symbol*> graph;
  compiler::AstModifyHelper helper;
  std::unique_ptr<compiler::IInternalFuncGenerator> generator;
};

// The returned number is the parameter count, so int and string give 2 and an empty list gives 0,
// while a variadic type gives POSITIVE_INFINITY. Three different types add three members.
TEST_F(LengthMethods, OneMethodPerCallableType) {
  const size_t before = functionMembers();
  const auto two = generator->getSystemFunctionLengthForType(function({Types::INT(), Types::STRING()}, -1));
  const auto none = generator->getSystemFunctionLengthForType(function({}, -1));
  const auto variadic = generator->getSystemFunctionLengthForType(function({Types::INT(), Types::STRING()}, 1));
  EXPECT_EQ(describe(two), "{ return 2; }");
  EXPECT_EQ(describe(none), "{ return 0; }");
  EXPECT_EQ(describe(variadic), "{ return POSITIVE_INFINITY; }");
  EXPECT_EQ(functionMembers(), before + 3);

  // An equal type, made anew, shares the method.
  EXPECT_EQ(generator->getSystemFunctionLengthForType(function({Types::INT(), Types::STRING()}, -1)), two);
  // The count stays at three more than at the start although four requests were made, so the equal
  // type was found by its value and not by its identity.
  EXPECT_EQ(functionMembers(), before + 3);
}

// A function type whose result is external gets the existing shared method. The second request
// nests it: a function taking int returns a function that returns external, so the result has to
// be followed through more than one level.
TEST_F(LengthMethods, AnExternalResultUsesLengthExternal) {
  const size_t before = functionMembers();
  const auto lengthExternal = finder.getSystemFunctionLengthForExternalSym();
  // Without this stop, two null pointers would compare equal below and the test would pass without
  // a method.
  ASSERT_NE(lengthExternal, nullptr);
  EXPECT_EQ(generator->getSystemFunctionLengthForType(function({}, -1, Types::EXTERNAL())), lengthExternal);
  EXPECT_EQ(
      generator->getSystemFunctionLengthForType(function({Types::INT()}, -1, function({}, -1, Types::EXTERNAL()))),
      lengthExternal);
  EXPECT_EQ(functionMembers(), before);
}

}  // namespace
}  // namespace zorv::testing
