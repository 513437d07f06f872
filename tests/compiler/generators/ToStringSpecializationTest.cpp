// The specialised toString and join methods of arrays, dictionaries,
// enumerations and callbacks: which library function or generated function each
// type gets, the caching per type, and the bodies of the generated functions.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/DirectedGraph.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/TransformFixture.h"
#include "compiler/dce/SystemDictionaryInfo.h"
#include "compiler/generators/ToStringSpecializationGen.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/Compilation.h"
#include "support/TreePrinter.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using compiler::Types;
using compiler::ZorvType;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

// The tests look up these variables by name: the declared ones supply types, while s1, s2 and s3
// supply the calls that memberIn takes apart. RED and GREEN have values 1 and 2 because those
// numbers appear as case labels in the expected switch statements.
const char* const SNIPPET =
    "import System;\n"
    "enum Color { RED = 1, GREEN = 2 }\n"
    "Color c = Color.GREEN; Color? oc = null;\n"
    "void(int, string) f = void(int p, string q) { };\n"
    "int[] ai = [1]; char[] ac = ['a']; string[][] ss = [['a']]; char[][] cc = [['a']]; Color[] cs = [Color.RED];\n"
    "string s1 = ai.toString(); string s2 = ai.join(); string s3 = ai.join(\"-\");\n";

class ToStringGen : public ::testing::Test {
 protected:
  // The generator gets references to the objects built before it, and the helper gets a pointer to
  // the graph. Members are initialised in the order of their declarations below, not in the order
  // of this list, so the generator must stay declared last. The graph is default constructed and
  // therefore not listed here.
  ToStringGen()
      : fixture(SNIPPET),
        typeUtils(compiler::ITypeUtils::create(fixture.front.finder(), fixture.wrappers)),
        helper(&fixture.front.finder(), fixture.modifiers, fixture.wrappers, *typeUtils, fixture.utils, &graph),
        dictionaries(fixture.front.finder()),
        gen(fixture.front.finder(), fixture.wrappers, helper, dictionaries) {}

  ZorvType typeOf(const std::string& name) {
    return compiler::TypeCreator::getTypeOfNode(fixture.node<parser::VariableDeclarator>(name));
  }
  // The getters for static functions are asked with the library wrapper of a type, so for "cc" the
  // generated parameter is a System.Array<char[]> and not a char[][].
  ZorvType wrapped(const std::string& variable) {
    return fixture.wrappers.autoboxMaybeOptionalIfWrapperExist(typeOf(variable));
  }
  // The library class named by its getter over the argument.
  ZorvType over(const std::string& getter, const ZorvType& argument) {
    const compiler::GlobalSymbolFinder& finder = fixture.front.finder();
    // Only two getter names are compared. Whatever else is passed, including a misspelt name,
    // selects the dictionary class.
    auto classSymbol = getter == "getSystemEnumerationSymbol" ? finder.getSystemEnumerationSymbol()
                       : getter == "getSystemFunctionSymbol"  ? finder.getSystemFunctionSymbol()
                                                              : finder.getSystemDictionarySymbol();
    return compiler::TypeCreator::createStructWithSingleGenericArg(classSymbol, argument, parser::VarianceKind::NONE);
  }
  // The member access `name.method` in the initialiser of a variable.
  parser::MemberExpression* memberIn(const std::string& variable) {
    // Both casts are unchecked, so the variable must be initialised with a call on a member
    // access. In the snippet that holds for s1, s2 and s3 only; "s1" gives the access ai.toString.
    auto* call = static_cast<parser::CallExpression*>(fixture.node<parser::VariableDeclarator>(variable)->init.get());
    return static_cast<parser::MemberExpression*>(call->callee.get());
  }

  TransformFixture fixture;
  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  // Declared before the helper, whose constructor is given its address.
  compiler::DirectedGraph<symbol_table::Symbol*> graph;
  compiler::AstModifyHelper helper;
  compiler::SystemDictionaryInfo dictionaries;
  compiler::ToStringSpecializationGen gen;
};

// The declared name of a function, or "<none>".
std::string nameOf(const SymbolPtr& symbol) {
  // A missing function becomes a text, so a comparison fails with a readable message and no null
  // symbol is dereferenced.
  if (!symbol) return "<none>";
  return testing::nameOf(compiler::tree_steps::nodeOf(symbol.get()));
}

// The owner class and the printed declaration of a generated function.
std::string declarationOf(const SymbolPtr& symbol) {
  if (!symbol) return "<none>";
  TreePrintOpts options;
  // Generated names are printed as t1, t2 and so on in order of appearance, which keeps the
  // expected texts free of the real names. With symbols on, an identifier is followed by its
  // target: "t2{-> <a}" is the second placeholder, referring to the symbol <a.
  options.renumberPlaceholders = true;
  options.symbols = true;
  return printTree(compiler::tree_steps::nodeOf(symbol.get()), options);
}

TEST_F(ToStringGen, TrivialArraysShareTheLibraryFunctionAndOneInstanceMethod) {
  const SymbolPtr first = gen.getToStringSpecializationFor(typeOf("ai"));
  // Without this check the comparisons below would also hold if the generator answered null each
  // time.
  ASSERT_TRUE(first);
  // The shared pointers are compared, not the printed text: a second function with the same body
  // would fail here.
  EXPECT_EQ(gen.getToStringSpecializationFor(typeOf("ai")), first);
  EXPECT_EQ(gen.getToStringSpecializationFor(wrapped("ai")), first);  // the wrapper type is the same key
  EXPECT_EQ(nameOf(gen.getStaticToStringFor(wrapped("ai"))), "_toStringTrivial");
  // The innermost element type decides.
  EXPECT_EQ(nameOf(gen.getStaticToStringFor(wrapped("ss"))), "_toStringTrivial");
  // The instance method forwards to the static one with the wrapped value.
  EXPECT_NE(declarationOf(first).find("_toStringTrivial"), std::string::npos) << declarationOf(first);
}

TEST_F(ToStringGen, CharArraysUseTheCharHelpers) {
  // A flat char array gets library functions directly, with no function generated for it. An array
  // of char arrays needs a converter, as the test of "cc" shows.
  EXPECT_EQ(nameOf(gen.getStaticToStringFor(wrapped("ac"))), "_toStringChar");
  EXPECT_EQ(nameOf(gen.getStaticJoinFor(wrapped("ac"))), "_joinChar");
}

TEST_F(ToStringGen, JoinWithoutSeparatorIsToString) {
  const SymbolPtr toString = gen.getToStringSpecializationFor(memberIn("s1"));
  ASSERT_TRUE(toString);
  // Without an argument, join resolves to the very function that toString got, so the two calls
  // cannot produce different text.
  EXPECT_EQ(gen.getArrayJoinSpecializationFor(memberIn("s2")), toString);
  const SymbolPtr join = gen.getArrayJoinSpecializationFor(memberIn("s3"));
  ASSERT_TRUE(join);
  // The "-" argument of s3 requires a function of its own, which is remembered in the same way as
  // the one for toString.
  EXPECT_NE(join, toString);
  EXPECT_EQ(gen.getArrayJoinSpecializationFor(memberIn("s3")), join);
}

TEST_F(ToStringGen, NestedCharArraysConvertElementsWithTheCharArrayFunction) {
  const SymbolPtr generated = gen.getStaticToStringFor(wrapped("cc"));
  // The converter handed to the library helper is _toStringChar, the function that a plain char[]
  // gets. An outer array thus reuses the static function of its element type.
  EXPECT_EQ(declarationOf(generated),
            "function t1(t2: System.Array<char[]>): string { return _helperToStringWithConverter{-> "
            "System.Array._helperToStringWithConverter}(unsafe_cast<external>(t2{-> <a}), _toStringChar{-> "
            "System.Array._toStringChar}); }");
}

TEST_F(ToStringGen, EnumerationArraysAndDictionariesUseTheGeneratedEnumerationFunction) {
  // The order of the requests in this test fixes the symbol names. The enumeration comes first and
  // uses <a for its parameter and <b for the function; the array's parameter is then <c and the
  // dictionary's <e. Swapping the requests changes the expected targets.
  const SymbolPtr enumeration = gen.getStaticToStringFor(wrapped("c"));
  // The labels are the member values and the results are the member names, so GREEN, with value 2,
  // gives 'GREEN'. A value outside the enumeration, such as 3, reaches the default branch, which
  // appends the value itself to an empty text.
  EXPECT_EQ(declarationOf(enumeration),
            "function t1(t2: Color): string { switch (t2{-> <a}) { case 1: return 'RED'; case 2: return 'GREEN'; "
            "default: return '' + unsafe_cast<external>(t2{-> <a}); } }");
  EXPECT_EQ(
      declarationOf(gen.getStaticToStringFor(wrapped("cs"))),
      "function t1(t2: System.Array<Color>): string { return _helperToStringWithConverter{-> "
      "System.Array._helperToStringWithConverter}(unsafe_cast<external>(t2{-> <c}), t3{-> System.Enumeration.<b}); }");
  // The snippet has no dictionary variable, so the type is built by hand. The helper called is the
  // one of System.Dictionary, not of System.Array, while the converter is again <b.
  EXPECT_EQ(declarationOf(gen.getStaticToStringFor(over("getSystemDictionarySymbol", typeOf("c")))),
            "function t1(t2: System.Dictionary<Color>): string { return _helperToStringWithConverter{-> "
            "System.Dictionary._helperToStringWithConverter}(unsafe_cast<external>(t2{-> <e}), t3{-> "
            "System.Enumeration.<b}); }");
  // One function per type, also when reached through a container: the converter above.
  EXPECT_EQ(gen.getStaticToStringFor(wrapped("c")), enumeration);
  EXPECT_EQ(enumeration->fqn, "System.Enumeration.<b");
}

TEST_F(ToStringGen, CallbackAndOptionalElementValues) {
  // The text is derived from the callback's type alone, so the generated body never reads its
  // parameter.
  EXPECT_EQ(declarationOf(gen.getStaticToStringFor(wrapped("f"))),
            "function t1(t2: void(int, string)): string { return 'void(int, string) { ... }'; }");
  // Wrappers over an optional type return the optional kind's text first.
  EXPECT_EQ(declarationOf(gen.getStaticToStringFor(over("getSystemEnumerationSymbol", typeOf("oc")))),
            "function t1(t2: Color?): string { if (t2{-> <c} == null) { return 'null'; } switch (t2{-> <c}) { case 1: "
            "return 'RED'; case 2: return 'GREEN'; default: return '' + unsafe_cast<external>(t2{-> <c}); } }");
  // An existent type, printed with "+", gets the same null comparison as an optional one but
  // answers 'undefined' where the optional one answers 'null'. The comparison has to come before
  // the fixed callback text, which would otherwise be returned for a missing value too.
  EXPECT_EQ(declarationOf(gen.getStaticToStringFor(
                over("getSystemFunctionSymbol", compiler::TypeCreator::createExistent(typeOf("f"))))),
            "function t1(t2: void(int, string)+): string { if (t2{-> <e} == null) { return 'undefined'; } return "
            "'void(int, string) { ... }'; }");
}

TEST_F(ToStringGen, OtherTypesHaveNoSpecialisation) {
  // The second round is answered from what the first one remembered.
  for (int round = 0; round < 2; ++round) {
    for (const ZorvType& type : {Types::INT(), Types::STRING(), fixture.front.finder().getSystemObjectType()}) {
      EXPECT_FALSE(gen.getToStringSpecializationFor(type)) << type.toString() << " in round " << round;
    }
  }
  // A type that has one still gets it, once.
  const SymbolPtr array = gen.getToStringSpecializationFor(typeOf("ai"));
  // Asked after the refusals, so it also shows that remembered negative answers do not spill over
  // to a type that has a specialisation.
  EXPECT_TRUE(array);
  EXPECT_EQ(gen.getToStringSpecializationFor(typeOf("ai")), array);
}

// The collaborators are built by hand because the fixture's snippet imports System. They are
// declared in dependency order, since later ones take references to earlier ones.
TEST(ToStringGenWithoutLibrary, AnswersNothing) {
  FrontEnd front({{"main", "int[] ai = [1];\n"}}, false, false, true);
  compiler::WrapperManager wrappers(front.finder());
  compiler::NodeModifiersManager modifiers(front.finder());
  compiler::AstTransformUtils utils(front.finder(), wrappers, modifiers);
  auto typeUtils = compiler::ITypeUtils::create(front.finder(), wrappers);
  compiler::DirectedGraph<symbol_table::Symbol*> graph;
  compiler::AstModifyHelper helper(&front.finder(), modifiers, wrappers, *typeUtils, utils, &graph);
  compiler::SystemDictionaryInfo dictionaries(front.finder());
  compiler::ToStringSpecializationGen gen(front.finder(), wrappers, helper, dictionaries);
  const ZorvType array =
      compiler::TypeCreator::getTypeOfNode(firstNodeOf<parser::VariableDeclarator>(front.program("main"), "ai"));
  // The array type itself is still known without the library, but there is no function to hand
  // out. All three getters must then answer null and not throw.
  EXPECT_FALSE(gen.getToStringSpecializationFor(array));
  EXPECT_FALSE(gen.getStaticToStringFor(array));
  EXPECT_FALSE(gen.getStaticJoinFor(array));
}

}  // namespace
}  // namespace zorv::testing
