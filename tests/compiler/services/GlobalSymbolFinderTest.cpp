/*
 * Exercises symbol lookup by full name, the cached getters and predicates for library classes, the
 * module table, and the constraint types of generic parameters. Lookups come in two forms: the
 * OrNull ones answer null for an unknown name, while the strict ones throw an InternalError. Tests
 * that only read share one loaded library through a fixture; those that alter a scope, a symbol or
 * the table build their own Compilation, so that no change leaks into another test. The constraint
 * tests record types on the annotations first, because the queries read them from there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/InternalError.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/GenericParameter.h"
#include "compiler/types/Optional.h"
#include "compiler/types/StructObj.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/Compilation.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using testing::Compilation;

// Passes only if the action throws an InternalError with this exact text. A normal return is
// reported as a failure, and an exception of another type is not caught here, so it fails the
// calling test.
void expectKeyNotFound(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no exception";
  } catch (const common::InternalError& e) {
    EXPECT_STREQ(e.what(), "unordered_map::at: key not found");
  }
}

// The library alone, loaded once for the tests that only read it.
class LibraryFinder : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. GoogleTest creates a new fixture object for each
  // test, so the shared program has to live in a static pointer.
  static void SetUpTestSuite() { library = new Compilation({}); }
  static void TearDownTestSuite() {
    delete library;
    library = nullptr;
  }
  const GlobalSymbolFinder& finder() const { return library->finder(); }
  // Gives the bare class type, without generic arguments. The strict lookup makes a misspelled
  // name throw at once instead of passing a null symbol on.
  ZorvType classType(const std::string& fqn) const {
    return TypeCreator::createStruct(finder().getValidSymbolByFqn(fqn)->asStructShared());
  }

  static Compilation* library;
};

Compilation* LibraryFinder::library = nullptr;

TEST_F(LibraryFinder, ResolvesFullyQualifiedNames) {
  auto cast = finder().getSymbolByFqnOrNull("System.Exceptions.CastException");
  ASSERT_NE(cast, nullptr);
  EXPECT_EQ(cast->kind, Symbol::Kind::CLASS);
  EXPECT_EQ(cast->fqn, "System.Exceptions.CastException");
  EXPECT_EQ(finder().getSymbolByFqnOrNull("System"), nullptr);  // a module is no member of itself
  EXPECT_EQ(finder().getSymbolByFqnOrNull("Nope.X"), nullptr);
  EXPECT_EQ(finder().getSymbolByFqnOrNull("System.Nope"), nullptr);
  // The same unknown name that gave null above throws in the strict form.
  expectKeyNotFound([&] { finder().getValidSymbolByFqn("Nope.X"); });
  expectKeyNotFound([&] { finder().getModuleInfo("Nope"); });
  expectKeyNotFound([&] { finder().getMainModuleNode("Nope"); });
  EXPECT_EQ(finder().getMainModuleSymbolOrNull("Nope"), nullptr);
}

TEST_F(LibraryFinder, ModuleTableOfTheLibrary) {
  // System is declared 35 times in 34 files (one file declares two submodules).
  const ModuleInfo& system = finder().getModuleInfo("System");
  EXPECT_EQ(system.fileParts.size(), 35u);
  // Parts are counted per declaration and roots per file: climbing the parents from each part ends
  // at its file's root, and the set drops repeats, which turns 35 parts into 34 files.
  std::set<const Node*> files;
  for (const auto& part : system.fileParts) {
    const Node* root = part.node;
    while (root->parent != nullptr) root = root->parent;
    files.insert(root);
  }
  EXPECT_EQ(files.size(), 34u);
  // The first part in the table stands for the whole module: the main symbol and the main node
  // both come from it, and the symbol points back to that node.
  EXPECT_EQ(finder().getMainModuleSymbol("System"), system.fileParts.front().module);
  EXPECT_EQ(finder().getMainModuleNode("System"), system.fileParts.front().node);
  EXPECT_EQ(finder().getMainModuleSymbol("System")->node, finder().getMainModuleNode("System"));
  EXPECT_TRUE(finder().hasModule("System.Exceptions"));
  EXPECT_TRUE(finder().hasModule("Externals.DOM"));
  // Modules are keyed by full name, so the last segment of System.Exceptions is not enough.
  EXPECT_FALSE(finder().hasModule("Exceptions"));
  // Library code has no locations: its parts share the path of the fake location.
  EXPECT_EQ(system.fileParts.back().sourcePath, SourceLocation::FAKE_LOCATION.path);
}

TEST_F(LibraryFinder, LibraryClassesAreFoundOnceAndByShortName) {
  const auto array = finder().getSystemArraySymbol();
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->fqn, "System.Array");
  EXPECT_EQ(finder().getSystemArraySymbol(), array);
  EXPECT_EQ(finder().getSystemClassSymbolByName("Array"), array);
  EXPECT_EQ(finder().getSystemClassSymbolByName("Exception"), finder().getExceptionSymbol());
  // The argument is a short name looked up directly in System. A full name therefore fails, and so
  // does a class of the submodule System.Exceptions, although its own getter below finds it.
  expectKeyNotFound([&] { finder().getSystemClassSymbolByName("System.Array"); });
  expectKeyNotFound([&] { finder().getSystemClassSymbolByName("KeyUnavailableException"); });

  // The pairs hold the common base Symbol because the getters differ in what they return: classes,
  // an interface and, in the last row, the creator in System.Internal.
  const std::pair<std::shared_ptr<Symbol>, const char*> found[] = {
      {finder().getSystemObjectSymbol(), "System.Object"},
      {finder().getSystemDictionarySymbol(), "System.Dictionary"},
      {finder().getSystemUInteger16Symbol(), "System.UInteger16"},
      {finder().getKeyUnavailableExceptionSymbol(), "System.Exceptions.KeyUnavailableException"},
      {finder().getSystemIComparableSymbol(), "System.IComparable"},
      {finder().getSystemInnerSymbol(), "System.Inner"},
      {finder().getDownCastErrExceptionCreator(), "System.Internal.createDownCastErrException"},
  };
  for (const auto& [symbol, fqn] : found) {
    ASSERT_NE(symbol, nullptr) << fqn;
    EXPECT_EQ(symbol->fqn, fqn);
  }
  EXPECT_EQ(finder().getSystemIComparableSymbol()->kind, Symbol::Kind::INTERFACE);

  // This getter reaches one level deeper than the others, to a member of the class System.Double.
  auto infinity = finder().getPositiveInfinitySymbol();
  ASSERT_NE(infinity, nullptr);
  EXPECT_EQ(infinity->fqn, "System.Double.POSITIVE_INFINITY");
}

TEST_F(LibraryFinder, ClassTypesAreBuiltOnceWithoutArguments) {
  const ZorvType& object = finder().getSystemObjectType();
  ASSERT_EQ(object.getKind(), ZorvType::Kind::STRUCT);
  EXPECT_EQ(object.toString(), "System.Object");
  // Compares addresses, not values: the getter returns a reference to one kept type, so a second
  // call must not build another.
  EXPECT_EQ(&finder().getSystemObjectType(), &object);
  EXPECT_EQ(object.getStructSymbol(), finder().getSystemObjectSymbol());
  EXPECT_EQ(finder().getSystemExceptionType().toString(), "System.Exception");
  EXPECT_EQ(finder().getSystemRegExpType().toString(), "System.RegExp");
  EXPECT_TRUE(finder().isSystemObject(object));
}

TEST_F(LibraryFinder, ClassPredicates) {
  auto cast = finder().getValidSymbolByFqn("System.Exceptions.CastException")->asStructShared();
  auto exception = finder().getValidSymbolByFqn("System.Exception")->asStructShared();
  // isException accepts System.Exception and the classes derived from it, while isSystemException
  // accepts that one class alone; CastException tells the two apart.
  EXPECT_TRUE(finder().isException(cast));
  EXPECT_FALSE(finder().isSystemException(cast));
  EXPECT_TRUE(finder().isException(exception));
  EXPECT_TRUE(finder().isSystemException(exception));
  EXPECT_FALSE(finder().isException(finder().getSystemObjectSymbol()));
  // The typed empty pointer selects the overload for symbols, since isSystemObject also takes a
  // ZorvType.
  EXPECT_FALSE(finder().isSystemObject(std::shared_ptr<symbol_table::Struct>()));
  EXPECT_TRUE(finder().isSystemString(finder().getSystemStringSymbol().get()));
  EXPECT_FALSE(finder().isSystemString(finder().getSystemBooleanSymbol().get()));
  EXPECT_TRUE(finder().isSystemIComparable(finder().getSystemIComparableSymbol().get()));

  EXPECT_TRUE(finder().isException(classType("System.Exceptions.CastException")));
  EXPECT_FALSE(finder().isSystemException(classType("System.Exceptions.CastException")));
  EXPECT_FALSE(finder().isSystemObject(Types::INT()));
}

// Each class predicate knows exactly its own library class: asked on a finder
// whose class symbols were never looked up, and again once they are kept.
TEST(GlobalSymbolFinder, EachClassPredicateMatchesOnlyItsClass) {
  using StructPtr = GlobalSymbolFinder::StructPtr;
  // Pairs a class name with the predicate that should hold for it. The lambdas hide whether a
  // predicate takes the shared pointer or the raw one, which is why System.Enumeration has two
  // rows.
  struct Row {
    const char* fqn;
    std::function<bool(const GlobalSymbolFinder&, const StructPtr&)> holds;
  };
  const std::vector<Row> rows = {
      {"System.Object", [](const auto& f, const StructPtr& s) { return f.isSystemObject(s); }},
      {"System.Array", [](const auto& f, const StructPtr& s) { return f.isSystemArray(s); }},
      {"System.Dictionary", [](const auto& f, const StructPtr& s) { return f.isSystemDictionary(s); }},
      {"System.Enumeration", [](const auto& f, const StructPtr& s) { return f.isSystemEnumeration(s); }},
      {"System.Enumeration", [](const auto& f, const StructPtr& s) { return f.isSystemEnumeration(s.get()); }},
      {"System.Function", [](const auto& f, const StructPtr& s) { return f.isSystemFunction(s); }},
      {"System.Boolean", [](const auto& f, const StructPtr& s) { return f.isSystemBoolean(s.get()); }},
      {"System.String", [](const auto& f, const StructPtr& s) { return f.isSystemString(s.get()); }},
      {"System.Exception", [](const auto& f, const StructPtr& s) { return f.isSystemException(s); }},
      {"System.RegExp", [](const auto& f, const StructPtr& s) { return f.isSystemRegExp(s); }},
  };
  Compilation program({});
  // Copies only the System entry into a new table, so fresh starts with no class symbols kept from
  // earlier lookups. The nodes and symbols still belong to program, which has to outlive fresh.
  ModuleTable modules{{"System", program.finder().getModuleInfo("System")}};
  const GlobalSymbolFinder fresh(std::move(modules), true, TypeCreator::declarationTyper());
  // Each round asks 10 predicates about 10 symbols. Twelve answers are true: one for each of the
  // eight classes listed once, and four for System.Enumeration, whose two rows also match each
  // other.
  for (int round = 0; round < 2; ++round) {
    for (const Row& predicate : rows) {
      for (const Row& other : rows) {
        const StructPtr symbol = fresh.getValidSymbolByFqn(other.fqn)->asStructShared();
        // Wrapping one side in std::string compares the text of the names; two const char pointers
        // would be compared by address.
        EXPECT_EQ(predicate.holds(fresh, symbol), std::string(predicate.fqn) == other.fqn)
            << "round " << round << ": predicate of " << predicate.fqn << " asked on " << other.fqn;
      }
      EXPECT_FALSE(predicate.holds(fresh, nullptr)) << predicate.fqn;
    }
  }
}

TEST_F(LibraryFinder, InstantiationPredicatesNeedArguments) {
  const ZorvType bare = classType("System.Array");
  // Builds Array with String as its one argument by hand. The argument list is what separates
  // ofString from bare, as both refer to the same class symbol.
  auto args = std::make_shared<const ZorvType::GenericArgList>(
      ZorvType::GenericArgList{GenericArgType(Types::STRING(), VarianceKind::NONE)});
  const ZorvType ofString(ZorvType::Kind::STRUCT,
                          std::make_shared<type::StructObj>(finder().getSystemArraySymbol(), args));
  EXPECT_TRUE(finder().isSystemArray(ofString));
  EXPECT_FALSE(finder().isSystemArray(bare));
  EXPECT_FALSE(finder().isSystemDictionary(ofString));
  // A mixed array is a type of its own and not an instantiation of System.Array, so the predicate
  // rejects it.
  EXPECT_FALSE(finder().isSystemArray(Types::MIXED_ARRAY()));
  // A class without generic parameters counts as it is.
  EXPECT_TRUE(finder().isSystemBoolean(classType("System.Boolean")));
}

TEST(GlobalSymbolFinder, WithoutTheLibraryEverythingIsAbsent) {
  // The source declares its own System.Object and System.Array, so the null answers below come
  // from the library being switched off and not from missing names.
  Compilation program({"module System { class Object {} class Array<T> {} }"}, false);
  const auto& finder = program.finder();
  EXPECT_FALSE(finder.isStdLibUsed());
  EXPECT_EQ(finder.getSystemObjectSymbol(), nullptr);
  EXPECT_EQ(finder.getSystemArraySymbol(), nullptr);
  EXPECT_EQ(finder.getSystemClassSymbolByName("Array"), nullptr);
  // The type getter returns a reference and cannot answer null; a type of kind NONE marks the
  // absence instead.
  EXPECT_EQ(finder.getSystemObjectType().getKind(), ZorvType::Kind::NONE);
  EXPECT_EQ(finder.getPositiveInfinitySymbol(), nullptr);
  auto object = finder.getValidSymbolByFqn("System.Object");
  ASSERT_NE(object, nullptr);  // the table still answers
  // Even the right full name does not make this the library's Object while the library is off.
  EXPECT_FALSE(finder.isSystemObject(object->asStructShared()));
  EXPECT_FALSE(finder.isSystemObject(TypeCreator::createStruct(object->asStructShared())));
}

TEST(GlobalSymbolFinder, FoundLibraryClassesStayCached) {
  Compilation program({});
  const auto& finder = program.finder();
  const auto array = finder.getSystemArraySymbol();
  ASSERT_NE(array, nullptr);
  // The getter ran before this removal, so its answer is already kept. The lookup by name reads
  // the scope and now misses, while the getter and the predicate still answer with the old symbol.
  finder.getMainModuleSymbol("System")->mergedScope->removeSymbol("Array");
  EXPECT_EQ(finder.getSymbolByFqnOrNull("System.Array"), nullptr);
  EXPECT_EQ(finder.getSystemArraySymbol(), array);
  EXPECT_TRUE(finder.isSystemArray(array));
}

TEST(GlobalSymbolFinder, LibraryGettersAreStrictOnTheRootModule) {
  // The table is empty but the library flag is on, so each getter looks for System and throws
  // instead of answering null.
  GlobalSymbolFinder finder(ModuleTable{}, true, TypeCreator::declarationTyper());
  expectKeyNotFound([&] { finder.getSystemObjectSymbol(); });
  expectKeyNotFound([&] { finder.getSystemObjectType(); });
  expectKeyNotFound([&] { finder.getDownCastErrExceptionCreator(); });
  // With the flag off the same empty table is no error: the getter answers null and the predicate
  // false.
  GlobalSymbolFinder without(ModuleTable{}, false, TypeCreator::declarationTyper());
  EXPECT_EQ(without.getSystemObjectSymbol(), nullptr);
  EXPECT_FALSE(without.isException(Types::ERROR()));
}

TEST(GlobalSymbolFinder, LibraryNameOfAnotherKindIsNotCached) {
  // System.Array is an interface here: the class getter finds nothing and looks again.
  Compilation program({"module System { interface Array {} class Other {} }"}, true);
  const auto& finder = program.finder();
  EXPECT_EQ(finder.getSystemArraySymbol(), nullptr);
  auto other = finder.getValidSymbolByFqn("System.Other");
  // Binds the name Array to a class. The getter now returns it, which shows that the earlier miss
  // was not remembered; had null been kept, this lookup would still fail.
  finder.getMainModuleSymbol("System")->mergedScope->reinsertSymbol("Array", other);
  EXPECT_EQ(finder.getSystemArraySymbol(), other);
}

TEST(GlobalSymbolFinder, ModuleDeclaredInSeveralFiles) {
  Compilation program({"module A { class X {} module B { class Y {} } }", "module A { class Z {} module B {} }"},
                      false);
  const auto& finder = program.finder();
  const ModuleInfo& a = finder.getModuleInfo("A");
  ASSERT_EQ(a.fileParts.size(), 2u);
  // The second argument of node picks the file, counted from 0, so the main symbol is the one
  // declared in the first source.
  EXPECT_EQ(finder.getMainModuleSymbol("A"), program.node<ModuleDeclaration>("A", 0)->symbol);
  EXPECT_EQ(a.fileParts[1].node, program.node<ModuleDeclaration>("A", 1));
  EXPECT_EQ(*a.fileParts[0].sourcePath, "file1.zorv");
  // Both sides are pointers, so the part must share the path object of its node's location and not
  // merely hold equal text.
  EXPECT_EQ(a.fileParts[1].sourcePath, a.fileParts[1].node->getLoc().path);
  // One entry is added per declaration, without removing repeats: B is declared under A in both
  // files and appears twice.
  EXPECT_EQ(a.submodules, (std::vector<std::string>{"A.B", "A.B"}));
  // Members of either file resolve through the merged scope.
  EXPECT_NE(finder.getSymbolByFqnOrNull("A.Z"), nullptr);
  // A.Z comes from the second file and A.B.Y from the first, so both directions of the merge are
  // covered.
  EXPECT_NE(finder.getSymbolByFqnOrNull("A.B.Y"), nullptr);
}

TEST(GlobalSymbolFinder, AddNewModuleInfo) {
  Compilation program({"module A { module B {} }", "module A { module B {} module C {} }", "module Q { module R {} }"},
                      false);
  auto& finder = program.finder();
  ModuleDeclaration* laterB = program.node<ModuleDeclaration>("B", 1);
  ModuleDeclaration* c = program.node<ModuleDeclaration>("C", 1);

  // A known name keeps its entry; the parent's submodules grow all the same.
  finder.addNewModuleInfo(laterB);
  // Two parts were there from the two files, and the repeated call adds no third. The submodule
  // list grows from A.B, A.B, A.C by one more A.B.
  EXPECT_EQ(finder.getModuleInfo("A.B").fileParts.size(), 2u);
  EXPECT_EQ(finder.getModuleInfo("A").submodules, (std::vector<std::string>{"A.B", "A.B", "A.C", "A.B"}));

  // A new name gets an entry of one part and no submodules.
  ModuleDeclaration* r = program.node<ModuleDeclaration>("R", 2);
  // Only the symbol's full name changes; the node still sits inside module Q. The entry lands
  // under A, so the parent is taken from the name and not from the tree.
  r->symbol->fqn = "A.New";
  finder.addNewModuleInfo(r);
  EXPECT_EQ(finder.getModuleInfo("A").submodules.back(), "A.New");
  EXPECT_EQ(finder.getModuleInfo("A.New").fileParts.size(), 1u);
  EXPECT_EQ(finder.getMainModuleNode("A.New"), r);
  EXPECT_TRUE(finder.getModuleInfo("A.New").submodules.empty());

  // Under a parent that is not in the table: strict, nothing registered.
  c->symbol->fqn = "Missing.C";
  expectKeyNotFound([&] { finder.addNewModuleInfo(c); });
  // The failed call must leave the table as it was, so the parent has to be found before the new
  // entry is stored.
  EXPECT_FALSE(finder.hasModule("Missing.C"));
}

// Constraint types come from the types recorded on the constraint annotations.
class Constraints : public ::testing::Test {
 protected:
  // The library is loaded here, as the expected defaults include System.Object. The four classes
  // cover no constraint, an interface, a class and a nullable class.
  Constraints()
      : program({"interface I {} class K {}\n"
                 "class None<T> {} class ByInterface<T : I> {} class ByClass<T : K> {} class Nullable<T : K?> {}"}) {}

  // Records the types of the first generic parameter's constraints, then wraps its symbol in a
  // type. The recording has to come first, or the constraint queries would find no types on the
  // annotations.
  ZorvType parameterType(const std::string& className, Compilation& in) {
    auto* declaration = in.node<ClassDeclaration>(className);
    GenericParameter* parameter = (*declaration->genericParams)[0].get();
    for (auto& constraint : parameter->constraints) typeConstraint(constraint.get(), in);
    return ZorvType(std::make_shared<type::GenericParameter>(parameter->symbol, type::GenericParameter::Type::REGULAR));
  }

  // The type checker's record, set by hand: a named class or interface, or an
  // optional over one.
  void typeConstraint(Type* constraint, Compilation& in) {
    if (auto* nullable = dyn_cast<NullableType>(constraint)) {
      Type* inner = nullable->type.get();
      // The inner type must be recorded before the optional, which is built from that record: for
      // K? first K gets its struct type, then the whole annotation gets an optional over it.
      typeConstraint(inner, in);
      global_annotation::insertType(constraint,
                                    ZorvType(std::make_shared<type::Optional>(global_annotation::getZorvType(inner),
                                                                              ZorvType::OptionalKind::NULLABLE)));
      return;
    }
    const std::string name = static_cast<IdentifierType*>(constraint)->name;
    auto* declaration = in.nodes<ClassDeclaration>(name).empty()
                            ? static_cast<Node*>(in.node<InterfaceDeclaration>(name))
                            : static_cast<Node*>(in.node<ClassDeclaration>(name));
    global_annotation::insertType(constraint,
                                  TypeCreator::createStruct(declaration->asStructure()->symbol->asStructShared()));
  }

  Compilation program;
};

TEST_F(Constraints, DefaultsComplete) {
  const auto& finder = program.finder();
  // A parameter without constraints gets the single placeholder CONSTRAINT_ANY and not an empty
  // list.
  EXPECT_EQ(genericParameterConstraintTypes(parameterType("None", program), finder),
            std::vector<ZorvType>{Types::CONSTRAINT_ANY()});
  const auto byInterface = genericParameterConstraintTypes(parameterType("ByInterface", program), finder);
  // An interface constraint is completed with System.Object, placed after the interface; the class
  // constraint K below stands alone.
  ASSERT_EQ(byInterface.size(), 2u);
  EXPECT_EQ(byInterface[0].toString(), "I");
  EXPECT_EQ(byInterface[1], finder.getSystemObjectType());
  const auto byClass = genericParameterConstraintTypes(parameterType("ByClass", program), finder);
  ASSERT_EQ(byClass.size(), 1u);
  EXPECT_EQ(byClass[0].toString(), "K");

  EXPECT_FALSE(isNullConstraintGenericParameter(parameterType("ByClass", program)));
  EXPECT_TRUE(isNullConstraintGenericParameter(parameterType("Nullable", program)));
  // A type that is no generic parameter has no constraints, so the list is empty and gets no
  // default either.
  EXPECT_TRUE(genericParameterConstraintTypes(Types::INT(), finder).empty());
  EXPECT_FALSE(isNullConstraintGenericParameter(Types::INT()));
}

TEST(ConstraintsWithoutLibrary, NothingIsAdded) {
  Compilation program({"interface I {} class None<T> {} class ByInterface<T : I> {}"}, false);
  auto* none = (*program.node<ClassDeclaration>("None")->genericParams)[0].get();
  const ZorvType t(std::make_shared<type::GenericParameter>(none->symbol, type::GenericParameter::Type::REGULAR));
  // The same unconstrained T yields CONSTRAINT_ANY when the library is loaded; without it the list
  // stays empty.
  EXPECT_TRUE(genericParameterConstraintTypes(t, program.finder()).empty());
}

}  // namespace
}  // namespace zorv::compiler
