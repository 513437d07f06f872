/*
 * Checks how WrapperManager maps types to the System classes that box them and back, and how it
 * reads the elements and nesting of containers. The fixture's tests share one program compiled
 * once for the suite, while each test gets its own manager over that program's symbol finder.
 * Expected types are built with TypeCreator or from library symbols and compared with the
 * manager's answers. The tests outside the fixture that need a program compile their own.
 * getWrapperOf and getWrappedFor answer Types::NONE() when there is no counterpart, so most checks
 * come in pairs of one type that has a counterpart and one that does not.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Compilation;
using Kind = ZorvType::Kind;
namespace records = global_annotation;

// An enumeration of the user's and the library; shared by the suite.
class Wrappers : public ::testing::Test {
 protected:
  // GoogleTest runs this before it constructs the first fixture object, so the constructor below
  // can already dereference the pointer. The enumeration E is the one that enumeration() looks up.
  static void SetUpTestSuite() { program = new Compilation({"enum E { A }"}); }
  static void TearDownTestSuite() {
    delete program;
    // Cleared so that no dangling pointer is left behind; a repeated run in the same process sets
    // it again.
    program = nullptr;
  }

  // GoogleTest makes a new fixture object for each test, so what one test's lookups record in its
  // manager cannot influence another test.
  Wrappers() : wrappers(program->finder()) {}

  static const GlobalSymbolFinder& finder() { return program->finder(); }
  // Without an argument type the result is the bare class and the variance is ignored, so
  // libraryClass("System.Array") is an array class with no element type. The tests use that as a
  // case of its own.
  static ZorvType libraryClass(const std::string& fqn, const ZorvType& arg = ZorvType(),
                               VarianceKind variance = VarianceKind::NONE) {
    // The name must be that of a class: the symbol is dereferenced without a check.
    const auto symbol = finder().getValidSymbolByFqn(fqn)->asStructShared();
    if (arg.getKind() == Kind::NONE) return TypeCreator::createStruct(symbol);
    return TypeCreator::createStructWithSingleGenericArg(symbol, arg, variance);
  }
  static ZorvType enumeration() {
    return TypeCreator::createEnum(program->node<EnumDeclaration>("E")->symbol->asEnumShared());
  }

  // Static because the suite's set-up and tear-down are static functions; those two own the
  // object.
  static Compilation* program;
  WrapperManager wrappers;
};

Compilation* Wrappers::program = nullptr;

TEST_F(Wrappers, PrimitiveTypesBothWays) {
  // The names do not follow one pattern: SIGNED_BYTE pairs with Integer8, while plain BYTE is the
  // unsigned one and pairs with UInteger8.
  const std::pair<ZorvType, const char*> pairs[] = {
      {Types::BOOLEAN(), "System.Boolean"},         {Types::CHAR(), "System.Character"},
      {Types::DOUBLE(), "System.Double"},           {Types::SIGNED_BYTE(), "System.Integer8"},
      {Types::SHORT(), "System.Integer16"},         {Types::INT(), "System.Integer32"},
      {Types::BYTE(), "System.UInteger8"},          {Types::UNSIGNED_SHORT(), "System.UInteger16"},
      {Types::UNSIGNED_INT(), "System.UInteger32"}, {Types::STRING(), "System.String"},
  };
  // Both directions are asked of the same manager, so a pair that is registered one way only fails
  // here.
  for (const auto& [wrapped, wrapper] : pairs) {
    const ZorvType wrapperType = libraryClass(wrapper);
    EXPECT_EQ(wrappers.getWrapperOf(wrapped), wrapperType) << wrapper;
    EXPECT_EQ(wrappers.getWrappedFor(wrapperType), wrapped) << wrapper;
    EXPECT_TRUE(wrappers.isWrapper(wrapperType)) << wrapper;
    EXPECT_TRUE(wrappers.hasWrapper(wrapped)) << wrapper;
  }
  // Keyword types without a wrapper, and kinds that never have one.
  for (const ZorvType& bare : {Types::FLOAT(), Types::LONG(), Types::UNSIGNED_LONG(), Types::EXTERNAL(), Types::VOID(),
                               Types::NULL_T(), Types::MIXED_ARRAY(), TypeCreator::createNullable(Types::INT()),
                               libraryClass("System.Object"), libraryClass("System.Integer32")}) {
    EXPECT_EQ(wrappers.getWrapperOf(bare), Types::NONE()) << bare.toString();
    EXPECT_FALSE(wrappers.hasWrapper(bare)) << bare.toString();
    // Autoboxing hands back its input where getWrapperOf says NONE, so a caller needs no check
    // first: FLOAT stays FLOAT. Integer32 stays itself too, so a wrapper is not boxed a second
    // time, and a nullable int is left alone because only the calls for optional types look
    // through the nullable.
    EXPECT_EQ(wrappers.autoboxIfWrapperExist(bare), bare);
  }
  EXPECT_FALSE(wrappers.isWrapper(libraryClass("System.Object")));
  // Unwrapping follows the same rule: a type that is not a wrapper comes back unchanged, not as
  // NONE.
  EXPECT_EQ(wrappers.unwrapIfWrapper(Types::INT()), Types::INT());
}

TEST_F(Wrappers, ArraysKeepTheirVarianceAtDepthOne) {
  // The number is the array's depth. At depth 1 the element itself becomes the type argument and
  // the variance moves in front of it, as "ascend int".
  const ZorvType ascending = TypeCreator::createArrayType(Types::INT(), 1, VarianceKind::CONTRAVARIANCE);
  EXPECT_EQ(wrappers.getWrapperOf(ascending).toString(), "System.Array<ascend int>");
  // Only one dimension goes into the wrapper: depth 2 leaves 2 - 1 = 1 dimension in the argument,
  // hence int[], and the variance stays on the outer level.
  const ZorvType nested = TypeCreator::createArrayType(Types::INT(), 2, VarianceKind::CONTRAVARIANCE);
  EXPECT_EQ(wrappers.getWrapperOf(nested).toString(), "System.Array<ascend int[]>");
  EXPECT_EQ(wrappers.getWrapperOf(TypeCreator::createArrayType(Types::INT(), 2, VarianceKind::NONE)).toString(),
            "System.Array<int[]>");

  // The way back must give the variance again as well as the element, or the result would not
  // equal the array type that was boxed above.
  const ZorvType boxed = libraryClass("System.Array", Types::INT(), VarianceKind::CONTRAVARIANCE);
  EXPECT_EQ(wrappers.getWrappedFor(boxed), ascending);
  EXPECT_EQ(wrappers.getWrappedFor(boxed), ascending);  // the second answer from the map
  // Without a type argument there is no element to build an array type from, so the bare class
  // counts as no wrapper although its symbol is the array class.
  EXPECT_EQ(wrappers.getWrappedFor(libraryClass("System.Array")), Types::NONE());
  EXPECT_FALSE(wrappers.isWrapper(libraryClass("System.Array")));
  EXPECT_TRUE(wrappers.isWrapper(boxed));
}

TEST_F(Wrappers, EnumerationsAndFunctions) {
  const ZorvType e = enumeration();
  EXPECT_EQ(wrappers.getWrapperOf(e).toString(), "System.Enumeration<E>");
  // The enumeration is its own type argument, so unwrapping just hands it back.
  EXPECT_EQ(wrappers.getWrappedFor(libraryClass("System.Enumeration", e)), e);
  // An array type can hold a variance but an enumeration cannot, so this wrapper has no
  // counterpart.
  EXPECT_EQ(wrappers.getWrappedFor(libraryClass("System.Enumeration", e, VarianceKind::COVARIANCE)), Types::NONE());

  const ZorvType callback = Types::VOID_NO_ARG_CB();
  // The whole function type becomes the single type argument, and unwrapping restores it without
  // loss.
  EXPECT_EQ(wrappers.getWrapperOf(callback).toString(), "System.Function<void()>");
  EXPECT_EQ(wrappers.unwrapIfWrapper(wrappers.getWrapperOf(callback)), callback);
  EXPECT_EQ(wrappers.getWrappedFor(libraryClass("System.Object")), Types::NONE());
  EXPECT_EQ(wrappers.getWrappedFor(Types::INT()), Types::NONE());
}

// The answer that records nothing is the recording one, for a table that holds the
// type and for one that does not yet.
TEST_F(Wrappers, UnwrappingWithoutRecordingAnswersAlike) {
  const ZorvType e = enumeration();
  // The checks after the loop pick rows by position (0, 3 and 4), so new rows belong at the end.
  const ZorvType rows[] = {
      libraryClass("System.Array", Types::INT(), VarianceKind::CONTRAVARIANCE),
      libraryClass("System.Array", Types::STRING()),
      libraryClass("System.Array"),
      libraryClass("System.Enumeration", e),
      libraryClass("System.Enumeration", e, VarianceKind::COVARIANCE),
      wrappers.getWrapperOf(Types::VOID_NO_ARG_CB()),
      libraryClass("System.Integer32"),
      libraryClass("System.Object"),
      Types::INT(),
      e,
  };
  for (const ZorvType& type : rows) {
    // A new manager for each row, so the first call meets a table that has not been asked about
    // this type by an earlier row.
    const WrapperManager fresh(finder());
    const ZorvType expected = fresh.unwrapIfWrapper(type);
    // This temporary manager has not unwrapped the type before, while the next line asks the one
    // that just has. The last line repeats the recording call to show that the call in between
    // left its answer alone.
    EXPECT_EQ(WrapperManager(finder()).unwrapIfWrapperWithoutRecording(type), expected) << type.toString();
    EXPECT_EQ(fresh.unwrapIfWrapperWithoutRecording(type), expected) << type.toString();
    EXPECT_EQ(fresh.unwrapIfWrapper(type), expected) << type.toString();
  }
  // The loop only shows that the two calls agree; these fixed results make sure they do not agree
  // on a wrong answer.
  EXPECT_EQ(wrappers.unwrapIfWrapperWithoutRecording(rows[0]),
            TypeCreator::createArrayType(Types::INT(), 1, VarianceKind::CONTRAVARIANCE));
  EXPECT_EQ(wrappers.unwrapIfWrapperWithoutRecording(rows[3]), e);
  // Here unwrapping gives NONE and not its input: the class is a wrapper class, but the variance
  // leaves it without a counterpart. Callers cannot count on getting a usable type back.
  EXPECT_EQ(wrappers.unwrapIfWrapperWithoutRecording(rows[4]), Types::NONE());
}

TEST_F(Wrappers, OptionalTypesKeepTheirKind) {
  const ZorvType nullableBool = TypeCreator::createNullable(Types::BOOLEAN());
  // The nullable is kept around the boxed type: bool? becomes System.Boolean? and not
  // System.Boolean.
  const ZorvType boxed = wrappers.autoboxMaybeOptionalIfWrapperExist(nullableBool);
  EXPECT_EQ(boxed.toString(), "System.Boolean?");
  EXPECT_TRUE(wrappers.isMaybeOptionalWrapper(boxed));
  // isWrapper judges the type as it stands, so a nullable wrapper needs isMaybeOptionalWrapper.
  EXPECT_FALSE(wrappers.isWrapper(boxed));
  EXPECT_EQ(wrappers.unwrapMaybeOptionalIfWrapper(boxed), nullableBool);
  EXPECT_EQ(wrappers.autoboxMaybeOptionalIfWrapperExist(Types::INT()).toString(), "System.Integer32");
  // A nullable type whose inner type has no wrapper passes through both directions unchanged.
  const ZorvType nullableFloat = TypeCreator::createNullable(Types::FLOAT());
  EXPECT_FALSE(wrappers.hasWrapperOfMaybeOptional(nullableFloat));
  EXPECT_EQ(wrappers.autoboxMaybeOptionalIfWrapperExist(nullableFloat), nullableFloat);
  EXPECT_EQ(wrappers.unwrapMaybeOptionalIfWrapper(nullableFloat), nullableFloat);
}

TEST_F(Wrappers, Containers) {
  const ZorvType dictOfInt = TypeCreator::createDict(Types::INT(), finder());
  const ZorvType dictOfDict = TypeCreator::createDict(dictOfInt, finder());
  const ZorvType dictOfExternal = TypeCreator::createDict(Types::EXTERNAL(), finder());
  const ZorvType arrayOfExternal = libraryClass("System.Array", Types::EXTERNAL());
  const ZorvType arrayOfString = libraryClass("System.Array", Types::STRING());
  // An array class with an empty argument list: it has the right symbol but no element, so code
  // that takes the first argument must check the list first.
  const ZorvType emptyArgs = TypeCreator::createStruct(finder().getSystemArraySymbol(), ZorvType::GenericArgList{});
  // These two choices differ in what comes first, a dictionary or an int, because some of the
  // queries below depend on the order of the alternatives.
  const ZorvType choice = TypeCreator::createMultiChoice({dictOfInt, Types::INT()});
  const ZorvType intFirst = TypeCreator::createMultiChoice({Types::INT(), Types::MIXED_DICT()});

  // An empty dictionary type carries its depth as a number, while the depth of dictOfDict comes
  // from nesting: one level outside and one inside make 2. The mixed dictionary counts as 0
  // although its element can be asked for.
  EXPECT_EQ(wrappers.getDictDepth(ZorvType::createEmptyDict(3)), 3u);
  EXPECT_EQ(wrappers.getDictDepth(dictOfDict), 2u);
  EXPECT_EQ(wrappers.getDictDepth(choice), 1u);
  EXPECT_EQ(wrappers.getDictDepth(Types::MIXED_DICT()), 0u);

  EXPECT_EQ(wrappers.getSingleArgumentContainerElement(Types::MIXED_DICT()), Types::EXTERNAL());
  // This query reports a missing element as ERROR, whereas getDictElType and getArrayElType below
  // report NONE, so the results cannot be tested the same way.
  EXPECT_EQ(wrappers.getSingleArgumentContainerElement(Types::INT()), Types::ERROR());
  EXPECT_EQ(wrappers.getSingleArgumentContainerElement(emptyArgs), Types::ERROR());
  EXPECT_EQ(wrappers.getSingleArgumentContainerElement(arrayOfString), Types::STRING());
  // One dimension is taken off, so an int array of depth 2 has the element int[].
  EXPECT_EQ(wrappers.getSingleArgumentContainerElement(TypeCreator::createArrayType(Types::INT(), 2, {})).toString(),
            "int[]");
  EXPECT_EQ(wrappers.getSingleArgumentContainerElement(Types::MIXED_ARRAY()), Types::EXTERNAL());

  EXPECT_TRUE(wrappers.isDictLike(ZorvType::createEmptyDict(1)));
  EXPECT_TRUE(wrappers.isDictLike(dictOfInt));
  // Being dictionary-like takes one alternative in whatever position. That is weaker than having
  // an element type: for this same choice getDictElType gives NONE below.
  EXPECT_TRUE(wrappers.isDictLike(intFirst));
  EXPECT_TRUE(wrappers.isDictLike(TypeCreator::createMultiChoice({Types::INT(), dictOfInt})));
  EXPECT_FALSE(wrappers.isDictLike(arrayOfString));

  EXPECT_EQ(wrappers.getDictElType(dictOfInt), Types::INT());
  EXPECT_EQ(wrappers.getDictElType(Types::MIXED_DICT()), Types::EXTERNAL());
  EXPECT_EQ(wrappers.getDictElType(choice), Types::INT());
  EXPECT_EQ(wrappers.getDictElType(intFirst), Types::NONE());  // answers for the first alternative
  EXPECT_EQ(wrappers.getArrayElType(arrayOfString), Types::STRING());
  EXPECT_EQ(wrappers.getArrayElType(TypeCreator::createArrayType(Types::CHAR(), 1, {})), Types::CHAR());
  // The array and dictionary queries do not answer for each other's types, even though both have a
  // single element type.
  EXPECT_EQ(wrappers.getArrayElType(dictOfInt), Types::NONE());

  EXPECT_TRUE(wrappers.isArrayOfExternal(arrayOfExternal));
  EXPECT_FALSE(wrappers.isArrayOfExternal(dictOfExternal));
  EXPECT_TRUE(wrappers.isDictOfExternal(dictOfExternal));
  // The wider question covers arrays, dictionaries and function types; the next case is a function
  // type made over EXTERNAL.
  EXPECT_TRUE(wrappers.isContainerOfExternals(dictOfExternal));
  EXPECT_TRUE(
      wrappers.isContainerOfExternals(TypeCreator::createFunctionTypeParamsByValue(Types::EXTERNAL(), {}, {}, -1)));
  EXPECT_FALSE(wrappers.isContainerOfExternals(arrayOfString));
  EXPECT_FALSE(wrappers.isContainerOfExternals(emptyArgs));
}

TEST(WrappersWithoutLibrary, NothingHasAWrapper) {
  // The program declares classes with the names of the library's wrappers, but the library itself
  // is left out. The names alone must not make them wrappers.
  Compilation program({"module System { class Integer32 {} class Array<T> {} }"}, false);
  WrapperManager wrappers(program.finder());
  EXPECT_FALSE(wrappers.hasWrapper(Types::INT()));
  EXPECT_EQ(wrappers.getWrapperOf(Types::INT()), Types::NONE());
  EXPECT_FALSE(wrappers.hasWrapper(TypeCreator::createArrayType(Types::INT(), 1, VarianceKind::NONE)));
  const ZorvType own =
      TypeCreator::createStruct(program.finder().getValidSymbolByFqn("System.Integer32")->asStructShared());
  EXPECT_FALSE(wrappers.isWrapper(own));
  EXPECT_EQ(wrappers.getWrappedFor(own), Types::NONE());
  // With no wrappers at all, autoboxing still returns a usable type: the input.
  EXPECT_EQ(wrappers.autoboxMaybeOptionalIfWrapperExist(Types::INT()), Types::INT());
}

TEST(WrapperPolyfillNames, TheTenMethods) {
  // The size is checked beside two sample entries, so that adding or dropping a method shows up
  // here. Entries are written as class name, dot, method name.
  EXPECT_EQ(WrapperManager::POLYFILLED_METHODS.size(), 10u);
  EXPECT_TRUE(WrapperManager::POLYFILLED_METHODS.contains("Array.reduceRight"));
  EXPECT_TRUE(WrapperManager::POLYFILLED_METHODS.contains("String.trim"));
}

// Member accesses as the type checker leaves them: a symbol on the access, a
// symbol or a type on its object.
TEST(AutoBoxing, OnlyForMembersOfValuesWithAWrapper) {
  // The five accesses are used by index below, in source order: i.toString is 0, K.s is 1, i["x"]
  // is 2, f.x is 3 and i.y is 4.
  Compilation program({"class K { static int s; } int i = 1; float f = 1; i.toString(); K.s; i[\"x\"]; f.x; i.y;"});
  auto accesses = program.nodes<MemberExpression>();
  ASSERT_EQ(accesses.size(), 5u);
  const auto member = std::make_shared<symbol_table::Symbol>(symbol_table::Symbol::Kind::TYPED, nullptr);
  // The bound i + 1 < 5 stops after index 3, so the last access stays without a symbol.
  for (size_t i = 0; i + 1 < accesses.size(); ++i) records::setSymbolNodeRefersTo(accesses[i], member);
  const auto typeObject = [&](size_t index, const ZorvType& type) {
    records::insertType(accesses[index]->object.get(), type);
  };
  typeObject(0, Types::INT());
  // The object of K.s names the class itself, so it gets the class's symbol as well as a type; the
  // other objects get a type only.
  records::setSymbolNodeRefersTo(accesses[1]->object.get(), program.node<ClassDeclaration>("K")->symbol);
  typeObject(1, TypeCreator::createStruct(program.node<ClassDeclaration>("K")->symbol->asStructShared()));
  typeObject(2, Types::INT());
  typeObject(3, Types::FLOAT());
  typeObject(4, Types::INT());  // no symbol recorded on the access

  WrapperManager wrappers(program.finder());
  EXPECT_TRUE(wrappers.isAutoBoxingRequired(accesses[0]));
  EXPECT_FALSE(wrappers.isAutoBoxingRequired(accesses[1]));  // a static member
  EXPECT_FALSE(wrappers.isAutoBoxingRequired(accesses[2]));  // computed
  EXPECT_FALSE(wrappers.isAutoBoxingRequired(accesses[3]));  // no wrapper
  EXPECT_FALSE(wrappers.isAutoBoxingRequired(accesses[4]));
  // The wrapper the access boxes into, NONE wherever no boxing is required.
  EXPECT_EQ(wrappers.autoBoxingWrapper(accesses[0]), wrappers.getWrapperOf(Types::INT()));
  EXPECT_EQ(wrappers.autoBoxingWrapper(accesses[0]).toString(), "System.Integer32");
  for (size_t i = 1; i < accesses.size(); ++i) EXPECT_EQ(wrappers.autoBoxingWrapper(accesses[i]), Types::NONE()) << i;

  // A force-inline wrapper class is inlined on the bare value.
  auto* integer32 = dynamic_cast<Declaration*>(dynamic_cast<Node*>(program.finder().getSystemInteger32Symbol()->node));
  // Done last because the mark stays on the declaration. The same manager then changes its answer
  // for access 0 from true to false, so the answer has to be worked out from the mark on each call
  // and not remembered.
  annotation::markAsForceInline(integer32);
  EXPECT_FALSE(wrappers.isAutoBoxingRequired(accesses[0]));
  EXPECT_EQ(wrappers.autoBoxingWrapper(accesses[0]), Types::NONE());
}

}  // namespace
}  // namespace zorv::compiler
