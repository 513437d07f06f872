// The marks that the optimisation marker leaves for the inliner: pure-setting
// constructors and the field their one parameter sets.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/generators/IConversionGenerator.h"
#include "compiler/passes/OptimizationMarker.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using namespace parser;
namespace ta = compiler::transformation_annotation;

// "pure" when the constructor of W is marked pure-setting, then each parameter
// with the field it records ("p -> field"), or "-" for none. The constructor's
// symbol must tell the same: the marked parameter and its field, or nothing.
std::string marks(ConstructorDeclaration* constructor) {
  // Used twice: it opens the returned text and decides whether a recorded field counts in the
  // symbol check below. For a marked W(int v) that stores v in value the result is "pure v ->
  // W.value"; with neither mark nor field it is "-".
  const bool pure = compiler::annotation::isMarkedAsPureSetConstr(constructor);
  std::string text = pure ? "pure" : "-";
  std::string recorded = "-";
  for (auto& param : constructor->params) {
    const FormalParameter* formal = nodeutils::getFormalParameter(param.get());
    const auto* field = ta::getCorrespondingField(formal);
    // No field can show in two ways, as a null result or as a pointer to an empty one. Both have
    // to be ruled out before fqn is read.
    if (field == nullptr || !*field) continue;
    text += " " + nameOf(formal) + " -> " + (*field)->fqn;
    // A field recorded on a parameter of an unmarked constructor still shows in text, but recorded
    // stays "-", so the symbol must then hold nothing.
    if (pure) recorded = nameOf(formal) + " -> " + (*field)->fqn;
  }
  std::string held = "-";
  if (const symbol_table::Symbol* symbol = constructor->symbol.get(); symbol != nullptr && symbol->storedField) {
    // The index is checked against the parameter list first, so one out of range shows up as text
    // such as "parameter 3" in the failed comparison instead of reading past the end.
    held = symbol->storedFieldParam < constructor->params.size()
               ? nameOf(nodeutils::getFormalParameter(constructor->params[symbol->storedFieldParam].get()))
               : "parameter " + std::to_string(symbol->storedFieldParam);
    held += " -> " + symbol->storedField->fqn;
  }
  // Checking inside the helper means that each caller tests the symbol along with the parameter
  // marks. A mismatch is recorded as a failure and the text is still returned.
  EXPECT_EQ(held, recorded) << "what the constructor's symbol holds";
  return text;
}

// The first constructor of the program declared in the class of that name.
ConstructorDeclaration* constructorOf(Program* program, const std::string& className) {
  for (auto* constructor : nodesOf<ConstructorDeclaration>(program)) {
    // Climbs to the nearest enclosing class, so the constructor need not be its direct child; a
    // null parent ends the climb.
    Node* owner = constructor->parent;
    while (owner != nullptr && !isa<ClassDeclaration>(owner)) owner = owner->parent;
    if (owner != nullptr && nameOf(owner) == className) return constructor;
  }
  // Throwing lets callers use the result without a null check; by default googletest reports the
  // exception as a failure of the running test.
  throw std::out_of_range("no constructor of " + className);
}

ConstructorDeclaration* constructorOfW(Program* program) { return constructorOf(program, "W"); }

struct PureSetRow {
  const char* what;
  const char* classText;  // declares class W; in a library module when library is set
  bool library;
  // The exact text the function marks() must return, including the module in the field's name for
  // a library row.
  const char* marks;
};

// googletest finds this by argument-dependent lookup and prints the row's description; without it
// a failure would show the raw bytes of the struct.
void PrintTo(const PureSetRow& row, std::ostream* out) { *out << row.what; }

class PureSetConstructors : public ::testing::TestWithParam<PureSetRow> {};

TEST_P(PureSetConstructors, AreMarkedWithTheirField) {
  const PureSetRow& row = GetParam();
  const std::string use = "W w = new W(1);\n";
  std::vector<FrontEnd::Snippet> snippets;
  if (row.library) {
    // The program is named "lib" but its module is Lib, so it is looked up as "lib" below while
    // the field's full name starts with Lib, as in Lib.W.a.
    snippets = {{"main", "import Lib;\n" + use}, {"lib", std::string("module Lib { ") + row.classText + " }\n", true}};
  } else {
    // The parentheses are needed: classText and "\n" are both plain C strings, which + cannot
    // join, so the newline is first added to the std::string use.
    snippets = {{"main", row.classText + ("\n" + use)}};
  }
  LoweringHarness harness(snippets);
  harness.runThrough("optimization marks");
  EXPECT_EQ(marks(constructorOfW(harness.program(row.library ? "lib" : "main"))), row.marks) << row.classText;
}

// The mark needs a body that is, after an optional super call, one plain assignment of the
// parameter to a field. A compound +=, a computed v + 1 or a further statement each give "-". A
// second instance field also prevents it, while a static one does not count. In a library, the
// PURE_SET_CONSTRUCTOR statement allows two instance fields, and the recorded field is then the
// one assigned, a or b.
const PureSetRow PURE_SET_ROWS[] = {
    {"one field set from the parameter", "class W { public int value; public W(int v) { super(); this.value = v; } }",
     false, "pure v -> W.value"},
    {"without an explicit super call", "class W { public int value; public W(int v) { this.value = v; } }", false,
     "pure v -> W.value"},
    {"compound assignment", "class W { public int value = 0; public W(int v) { super(); this.value += v; } }", false,
     "-"},
    {"computed value", "class W { public int value; public W(int v) { super(); this.value = v + 1; } }", false, "-"},
    {"third statement", "class W { public int value; public W(int v) { super(); this.value = v; this.value = v; } }",
     false, "-"},
    {"another value", "class W { public int value; int k = 2; public W(int v) { super(); this.value = k; } }", false,
     "-"},
    {"static field beside the one instance field",
     "class W { public static int count = 0; public int value; public W(int v) { super(); this.value = v; } }", false,
     "pure v -> W.value"},
    {"two fields", "class W { public int a = 0; public int b; public W(int v) { super(); this.b = v; } }", false, "-"},
    {"two fields, marked in the library, first field",
     "class W { public int a; public int b; public W(int v) { PURE_SET_CONSTRUCTOR; this.a = v; } }", true,
     "pure v -> Lib.W.a"},
    {"two fields, marked in the library, second field",
     "class W { public int a; public int b; public W(int v) { PURE_SET_CONSTRUCTOR; this.b = v; } }", true,
     "pure v -> Lib.W.b"},
};

// No name generator is given, so the tests are numbered by position and a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rows, PureSetConstructors, ::testing::ValuesIn(PURE_SET_ROWS));

// A parameter that a pass put in front (type information) does not count: the
// constructor is examined as a one-parameter one and its second parameter is p.
TEST(PureSetConstructorsWithAddedParameters, ExamineTheOwnParameterAfterThem) {
  struct Row {
    const char* body;
    bool recordOriginalType;
    const char* marks;
  };
  // t plays the added parameter and v the constructor's own. With a one-parameter original type, 2
  // - 1 = 1 parameter is skipped, so storing v counts and storing t does not. Without that type
  // the constructor simply has two parameters and gets no mark.
  const Row rows[] = {
      {"super(); this.value = v;", true, "pure v -> W.value"},
      {"super(); this.value = t;", true, "-"},
      {"super(); this.value = v;", false, "-"},
  };
  for (const Row& row : rows) {
    // One is declared only to supply a function type with a single parameter; its constructor body
    // plays no part.
    const std::string text = std::string("class W { public int value; public W(int t, int v) { ") + row.body +
                             " } }\nclass One { public One(int x) {} }\nW w = new W(0, 1);\nOne o = new One(1);\n";
    LoweringHarness harness(text);
    // Fetched before the passes run and read again after them, so the test relies on this node
    // staying in the tree.
    ConstructorDeclaration* constructor = constructorOfW(harness.program());
    // The hook has to be registered before runThrough, which calls it just ahead of the marking
    // step, when the original type must already be in place.
    harness.beforeStep("optimization marks", [&] {
      ConstructorDeclaration* one = constructorOf(harness.program(), "One");
      // The whole test rests on this count being one. Inside a lambda a failed ASSERT leaves only
      // the lambda, so the marking step would still run, without the original type.
      ASSERT_EQ(compiler::global_annotation::getZorvType(one).getFormalParamsNumber(), 1u);
      if (row.recordOriginalType)
        compiler::annotation::setOrigFuncType(constructor, compiler::global_annotation::getZorvType(one));
    });
    harness.runThrough("optimization marks");
    EXPECT_EQ(marks(constructor), row.marks)
        << row.body << (row.recordOriginalType ? " with" : " without") << " the original type";
  }
}

// Reports the argument of every call as the value a conversion left unchanged.
class CallsAsConversions final : public compiler::IConversionGenerator {
 public:
  // The conversions do nothing, so a tree handed to this generator keeps its stores as they are;
  // only getUnconvertedExpr gives an answer that matters to the test.
  void convert(std::unique_ptr<Expression>&, const compiler::ZorvType&, std::vector<std::unique_ptr<Statement>>*,
               ConversionOpts) override {}
  void convertParamsOnEntry(const std::vector<std::unique_ptr<Parameter>>&, BlockStatement*, size_t,
                            ConversionOpts) override {}
  bool convertParamsOnEntryInBody(const std::vector<std::unique_ptr<Parameter>>&, BlockStatement*, size_t,
                                  ConversionOpts) override {
    return true;
  }
  void autobox(std::unique_ptr<Expression>&, const compiler::ZorvType&) override {}
  void deferAutobox(MemberExpression*, const compiler::ZorvType&) override {}
  void unbox(std::unique_ptr<Expression>&) override {}
  void applyConverter(std::unique_ptr<Expression>&, const compiler::ZorvType&) override {}
  void convertInexactProduct(std::unique_ptr<Expression>&) override {}
  bool isConvertiblePrimitive(const compiler::ZorvType&) const override { return false; }
  Expression* getUnconvertedExpr(Expression* expression) const override {
    // Null means that the expression is no conversion. That holds for anything but a call, and
    // below for a call with no argument or with several. For same(v) the result is v, which the
    // call still owns.
    if (!isa<CallExpression>(expression)) return nullptr;
    auto* call = static_cast<CallExpression*>(expression);
    return call->arguments.size() == 1 ? call->arguments.front().get() : nullptr;
  }
  void finish() override {}
  std::unique_ptr<Expression> createDefaultValue(const compiler::ZorvType&,
                                                 const std::weak_ptr<symbol_table::Scope>&) override {
    return nullptr;
  }
};

// A value without a symbol of its own is looked through when the conversion
// generator made it from the parameter without changing its type.
TEST(PureSetConstructorsWithConversions, SeeThroughAConversionThatKeepsTheType) {
  // A class value: its store is not converted on the way, so the call stays the stored value.
  const char* text =
      "class P { }\nP same(P x) { return x; }\nclass W { public P value; public W(P v) { super(); this.value = "
      "same(v); } }\n"
      "W w = new W(new P());\n";
  {
    // The ordinary run comes first as the contrast: there same(v) is a plain function call, not a
    // conversion, so the constructor stays unmarked.
    LoweringHarness harness(text);
    harness.runThrough("optimization marks");
    EXPECT_EQ(marks(constructorOfW(harness.program())), "-");
  }
  // A fresh compilation of the same text, so no annotations from the run above carry over.
  LoweringHarness harness(text);
  // Goes only through this step, since the marker is then called directly with the generator above
  // in place of the compiler's own.
  harness.runThrough("type information edits");
  CallsAsConversions conversions;
  // Built from the symbol finder of the same compilation whose programs are marked on the next
  // line.
  compiler::NodeModifiersManager modifiers(*harness.compiler().getGlobalSymbolFinder());
  compiler::OptimizationMarker::mark(harness.compiler().getPrograms(), modifiers, conversions);
  // The source is the same as above and only the generator differs: same(v) is now looked through
  // to v, so the constructor counts as storing its parameter.
  EXPECT_EQ(marks(constructorOfW(harness.program())), "pure v -> W.value");
}

}  // namespace
}  // namespace zorv::testing
