/*
 * Checks the accessor functions that read and write records kept on syntax tree nodes: types,
 * symbols, method facts, transformation marks and flags. Tests that need real nodes take them from
 * one small program compiled by the fixture, while the others build bare Identifier nodes
 * directly. The usual pattern is to write through one accessor, read back through another, then
 * compare annotation counts, pointers or a clone to see where the value is held. The tests rely on
 * reads leaving no record behind, on a record being able to exist while a given fact in it is
 * still empty, and on copies of a node carrying its records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/InternalError.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TypeAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/Parser.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using testing::Compilation;

namespace ga = global_annotation;
namespace ta = transformation_annotation;

// Every call makes a distinct object, so tests compare pointers to tell which symbol was stored.
std::shared_ptr<Symbol> newSymbol() { return std::make_shared<Symbol>(Symbol::Kind::TYPED, nullptr); }

// One file with a node of every kind the accessors take.
class Records : public ::testing::Test {
 protected:
  // Order and names in this source matter: the accessors below look nodes up by name, by type or
  // by position. `var one` is declaration 0 and `var a, b` is declaration 1, so a new variable
  // placed before them shifts the indexes used in the tests.
  Records()
      : program({"class C { C(int p) {} void m<T>(int a) {} }\n"
                 "module M {}\n"
                 "var one = 1;\n"
                 "var a = 1, b = 2;\n"
                 "f(x + y);\n"},
                false) {}

  // The lookups return raw pointers into the tree held by `program`. Tests call them repeatedly
  // and expect the same node each time, so a record written through one call is visible through
  // the next.
  FunctionDeclaration* method() const { return program.node<FunctionDeclaration>("m"); }
  ClassDeclaration* cls() const { return program.node<ClassDeclaration>("C"); }
  CallExpression* call() const { return program.node<CallExpression>(); }
  BinaryExpression* sum() const { return program.node<BinaryExpression>(); }
  VariableDeclaration* declaration(size_t i) const { return program.nodes<VariableDeclaration>().at(i); }
  FormalParameter* param() const { return program.node<FormalParameter>("a"); }

  Compilation program;
};

TEST(RecordKeys, AreFixedTexts) {
  // The table holds addresses of the key strings, so the comparison reads the constants
  // themselves. The texts mix hyphens and underscores and are matched exactly; changing the
  // spelling of a listed key fails here.
  const std::pair<const std::string*, const char*> keys[] = {
      {&ga::SymbolInfo::KEY, "symbol-info-global"},
      {&ga::ExpressionInfo::KEY, "expression-info-global"},
      {&ga::FunctionInfo::KEY, "function-info-global"},
      {&ga::DeclarationInfo::KEY, "declaration-info-global"},
      {&ga::NameKindInfo::KEY, "name-kind-info-global"},
      {&ta::OrigMemberedExpressionInfo::KEY, "orig_membered_expression_info"},
      {&ta::ExpressionInfo::KEY, "expression_info-ast_transformation"},
      {&ta::FunctionInfo::KEY, "function_info-ast_transformation"},
      {&ta::ParamInfo::KEY, "param_info-ast_transformation"},
      {&ta::GenericParamInfo::KEY, "generic_param_info-ast_transformation"},
      {&type_annotation::ClassInfo::KEY, "class_info-type"},
      {&annotation::NodeInfo::KEY, "node-info"},
      {&annotation::ExpressionInfo::KEY, "expression-info"},
      {&annotation::BinExprInfo::KEY, "bin-expr-info"},
      {&annotation::DeclarationInfo::KEY, "declaration-node-info"},
      {&annotation::ClassInfo::KEY, "class-info"},
      {&annotation::OperatorInfo::KEY, "operator-info"},
      {&annotation::CallInfo::KEY, "call-info"},
      {&annotation::ModuleInfo::KEY, "module-info"},
      {&annotation::FunctionInfo::KEY, "func-info"},
  };
  for (const auto& [key, text] : keys) EXPECT_EQ(*key, text);
}

// Each getter has its own answer for a missing record: a NONE type, a null pointer, an empty list,
// false or an empty optional. The annotation checks come after the reads, so a getter that creates
// a record on the method, call or class is caught.
TEST_F(Records, BareNodeReadsDefaultsAndGainsNoRecord) {
  FunctionDeclaration* f = method();
  EXPECT_EQ(ga::getZorvType(f).getKind(), ZorvType::Kind::NONE);
  // The same absence reads differently by accessor: getZorvType gives NONE, getExistingZorvType
  // gives ERROR and getValidZorvType gives null. A caller picks the accessor by how it wants to
  // notice a missing type.
  EXPECT_EQ(ga::getExistingZorvType(f).getKind(), ZorvType::Kind::ERROR);
  EXPECT_EQ(ga::getValidZorvType(f), nullptr);
  EXPECT_FALSE(ga::hasTypeAnnotation(f));
  EXPECT_EQ(ga::getSymbolOfDecl(static_cast<Named*>(f->id.get())), nullptr);
  EXPECT_EQ(ga::getStructSymbol(f), nullptr);
  EXPECT_FALSE(ga::hasStructSymbol(f));
  EXPECT_TRUE(ga::getParentOverrideMethods(f).empty());
  EXPECT_TRUE(ga::getChildrenOverrideMethods(f).empty());
  EXPECT_EQ(ga::getParentGenericStructTypeOfMethod(f).getKind(), ZorvType::Kind::NONE);
  EXPECT_FALSE(ga::isOverloadManglingRequired(f));
  EXPECT_EQ(ga::getNameTypeOfNode(f), ga::NameType::NONE);
  EXPECT_FALSE(ga::isTransparentCall(call()));
  EXPECT_FALSE(ga::isAuxFullInlineFuncCall(call()));
  EXPECT_FALSE(ga::isVariadicParamPassing(call()));
  EXPECT_EQ(annotation::getLeftRightTypes(sum()), nullptr);
  EXPECT_EQ(annotation::getOriginalInstanceofTypes(sum()), nullptr);
  EXPECT_FALSE(annotation::isOriginallyInstanceof(sum()));
  EXPECT_FALSE(annotation::isMarkedAsFake(f));
  EXPECT_FALSE(annotation::isMarkAsUnsafeCast(call()));
  EXPECT_EQ(annotation::getInferredGenericArgs(call()), nullptr);
  EXPECT_FALSE(annotation::isMarkedAsOverloaded(f));
  EXPECT_FALSE(annotation::hasOrigFuncType(f));
  EXPECT_TRUE(annotation::getClassesMethodWasCopiedTo(f).empty());
  EXPECT_EQ(annotation::getFakeConstructor(cls()), nullptr);
  // Linking records every module's main declaration: a module only parsed has none.
  const auto unlinked = parse("module N {}", "unlinked.zorv", ParserOptions{});
  // `bareModule` is a raw pointer found in the tree of `unlinked`, so that local has to stay in
  // scope for the checks that follow.
  auto* bareModule = testing::firstNodeOf<ModuleDeclaration>(unlinked.get(), "N");
  EXPECT_EQ(annotation::getMainModuleNode(bareModule), nullptr);
  EXPECT_FALSE(annotation::isMainModuleNode(bareModule));
  EXPECT_FALSE(bareModule->hasAnnotations());
  EXPECT_EQ(ta::getCorrespondingField(param()), nullptr);
  EXPECT_FALSE(ta::getSymbolOfVariableWithEvaluatedRes(call()).has_value());
  EXPECT_EQ(type_annotation::getClassObjType(cls()).getKind(), ZorvType::Kind::NONE);
  EXPECT_FALSE(f->hasAnnotations());
  EXPECT_FALSE(call()->hasAnnotations());
  EXPECT_FALSE(cls()->hasAnnotations());
}

TEST_F(Records, TypeRecords) {
  Node* node = sum();
  ga::insertType(node, Types::NONE());
  // A stored NONE counts as an annotation here although insertTypeIfAbsent treats it as absent.
  // Having an annotation and having a usable type are therefore separate questions.
  EXPECT_TRUE(ga::hasTypeAnnotation(node));
  ga::insertTypeIfAbsent(node, Types::INT());  // a stored NONE is replaced
  EXPECT_EQ(ga::getZorvType(node), Types::INT());
  ga::insertTypeIfAbsent(node, Types::STRING());  // any other type stays
  EXPECT_EQ(ga::getZorvType(node), Types::INT());
  // Unlike insertTypeIfAbsent, insertType overwrites whatever is there: INT becomes STRING.
  ga::insertType(node, Types::STRING());
  EXPECT_EQ(ga::getExistingZorvType(node), Types::STRING());
  *ga::getZorvTypeToChange(node) = Types::BOOLEAN();
  EXPECT_EQ(ga::getZorvType(node), Types::BOOLEAN());
  // All the writes above land in one slot, so the node still counts a single annotation.
  EXPECT_EQ(node->annotationCount(), 1u);

  Node* fresh = call();
  ga::insertTypeIfAbsent(fresh, Types::INT());
  EXPECT_EQ(ga::getZorvType(fresh), Types::INT());
}

// A type without a payload is one shared value for every node that holds it; a
// change to one node's type leaves the others' alone.
TEST(RecordTypes, TypesWithoutPayloadAreSharedAndChangedPerNode) {
  // `shared` is the expected answer of holdsShared() right after the type is inserted in a fresh
  // node.
  struct Case {
    const char* name;
    ZorvType type;
    bool shared;
  };
  // The two dictionary rows pin the limit of sharing: an empty dictionary made with 31 is still
  // shared, one made with 32 is owned by its node. The array of INT carries a payload and is owned
  // as well.
  const Case cases[] = {
      {"base", Types::INT(), true},
      {"none", Types::NONE(), true},
      {"error", Types::ERROR(), true},
      {"mixed array", Types::MIXED_ARRAY(), true},
      {"empty array", ZorvType::createEmptyArray(3), true},
      {"deepest shared empty dictionary", ZorvType::createEmptyDict(31), true},
      {"deeper empty dictionary", ZorvType::createEmptyDict(32), false},
      {"array", TypeCreator::createArrayType(Types::INT(), 1, VarianceKind::NONE), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Identifier first, second;
    ga::insertType(&first, c.type);
    // The second node gets its type from a temporary copy, so equal pointers below must come from
    // sharing by value and not from both nodes being handed the same object.
    ga::insertType(&second, ZorvType(c.type));
    EXPECT_EQ(ga::getZorvType(&first), c.type);
    EXPECT_EQ(ga::getZorvType(&second), c.type);
    EXPECT_EQ(first.holdsShared(), c.shared);
    // Pointer equality is the real proof of sharing. For INT both nodes return the same address,
    // while for the array each returns its own, although the types compare equal in both cases.
    EXPECT_EQ(ga::getValidZorvType(&first) == ga::getValidZorvType(&second), c.shared);

    // A change in place gives the node a value of its own first.
    *ga::getZorvTypeToChange(&first) = Types::STRING();
    EXPECT_FALSE(first.holdsShared());
    EXPECT_EQ(ga::getZorvType(&first), Types::STRING());
    // If the change had been written into the shared value, the second node would now read STRING
    // too.
    EXPECT_EQ(ga::getZorvType(&second), c.type);
    // An owned value is written in place, also with a shareable type.
    const ZorvType* own = ga::getValidZorvType(&first);
    ga::insertType(&first, Types::BOOLEAN());
    // The address is unchanged after the insert, so pointers into an owned value survive a later
    // insertType. BOOLEAN overwrites STRING in the node's own storage instead of switching the
    // node back to a shared value.
    EXPECT_EQ(ga::getValidZorvType(&first), own);
    EXPECT_EQ(ga::getZorvType(&first), Types::BOOLEAN());
    // A shared value is left for another; an owned one is written in place.
    ga::insertType(&second, Types::DOUBLE());
    // In the INT case the second node moves from the shared INT to the shared DOUBLE, so the
    // answer stays true. In the array case it already owns a value, DOUBLE is written there, and
    // the answer stays false.
    EXPECT_EQ(second.holdsShared(), c.shared);
    EXPECT_EQ(ga::getZorvType(&second), Types::DOUBLE());
    Identifier third;
    ga::insertTypeIfAbsent(&third, c.type);
    EXPECT_EQ(ga::getZorvType(&third), c.type);
    // A copy of the node reads the same type.
    EXPECT_EQ(ga::getZorvType(third.clone().get()), c.type);
  }
}

// The same identifier is passed as Named, Expression and Identifier. All three forms have to reach
// one record, or the symbol set through one would be missed through another; the final count of 1
// confirms it.
TEST_F(Records, SymbolOfANamedSitsOnItsNode) {
  auto first = newSymbol();
  auto second = newSymbol();
  Identifier* callee = program.node<Identifier>("f");
  ga::setSymbolNodeRefersTo(static_cast<Named*>(callee), first);
  EXPECT_EQ(ga::getSymbolOfDecl(static_cast<Expression*>(callee)), first);
  ga::resetSymbolNodeRefersTo(static_cast<Expression*>(callee), second);
  EXPECT_EQ(ga::getSymbolOfDecl(callee), second);
  EXPECT_EQ(callee->annotationCount(), 1u);
}

TEST_F(Records, MethodFacts) {
  FunctionDeclaration* f = method();
  auto parent = newSymbol();
  // Adding an override is the first write, so it is what creates the method's record. That makes
  // it possible to look at a record whose owner was not set yet.
  ga::addParentOverrideMethod(f, parent);
  // The record exists now, its owner is still empty.
  ASSERT_NE(ga::getStructSymbol(f), nullptr);
  // getStructSymbol returns a pointer to the stored shared pointer, so there are two kinds of
  // empty: null when there is no record, and a pointer to an empty owner when there is one.
  // hasStructSymbol answers false for both.
  EXPECT_EQ(*ga::getStructSymbol(f), nullptr);
  EXPECT_FALSE(ga::hasStructSymbol(f));

  // The same parent is added a second time on purpose. The list does not remove duplicates, so
  // {parent, parent} is expected further down.
  ga::addParentOverrideMethod(f, parent);
  auto child = newSymbol();
  // Children are listed as raw pointers, unlike the parents, which are shared pointers. The local
  // `child` keeps the symbol alive for the rest of the test.
  ga::insertChildOverrideMethod(f, child.get());
  auto owner = cls()->symbol->asStructShared();
  ga::setStructSymbol(f, owner);
  ga::overloadManglingIsRequired(f);
  const ZorvType generic = TypeCreator::createStruct(owner);
  ga::setParentGenericStructTypeOfMethod(f, generic);
  EXPECT_TRUE(ga::hasStructSymbol(f));
  EXPECT_EQ(*ga::getStructSymbol(f), owner);
  EXPECT_EQ(ga::getParentOverrideMethods(f), (std::vector<std::shared_ptr<Symbol>>{parent, parent}));
  EXPECT_EQ(ga::getChildrenOverrideMethods(f), std::vector<Symbol*>{child.get()});
  EXPECT_TRUE(ga::isOverloadManglingRequired(f));

  // A copy has lists of its own that start with the same elements.
  auto copy = f->clone();
  auto* copied = static_cast<FunctionDeclaration*>(copy.get());
  ga::addParentOverrideMethod(copied, newSymbol());
  // The copy started with two parents and gained one, giving 3, while the source keeps 2. A list
  // shared between source and clone would show 3 in both.
  EXPECT_EQ(ga::getParentOverrideMethods(copied).size(), 3u);
  EXPECT_EQ(ga::getParentOverrideMethods(f).size(), 2u);
  EXPECT_EQ(*ga::getStructSymbol(copied), owner);
  EXPECT_EQ(ga::getChildrenOverrideMethods(copied), std::vector<Symbol*>{child.get()});
  EXPECT_EQ(ga::getParentGenericStructTypeOfMethod(copied), generic);
  EXPECT_TRUE(ga::isOverloadManglingRequired(copied));
}

// A method's record is made for nearly every method: the facts few methods have
// (overrides, the declaring generic type) take no room in it.
TEST(RecordSizes, AMethodRecordHoldsItsOwnerAndALinkToTheRareFacts) {
  // This is an upper bound, 40 bytes where pointers take 8, so a smaller record also passes. In
  // common standard libraries a vector takes three pointers, so holding both override lists
  // directly would already exceed it.
  EXPECT_LE(sizeof(ga::FunctionInfo), 5 * sizeof(void*));
}

TEST_F(Records, MarkersThatWriteTwoRecords) {
  // One call sets the flag in the `annotation` family and also makes the call transparent in the
  // global family, hence two annotations. The other call facts still read as their defaults
  // although records now exist.
  annotation::markAsDceFlagCall(call());
  EXPECT_TRUE(annotation::isMarkAsDceFlagCall(call()));
  EXPECT_TRUE(ga::isTransparentCall(call()));
  EXPECT_FALSE(annotation::isMarkAsUnsafeCast(call()));
  EXPECT_EQ(annotation::getInferredGenericArgs(call()), nullptr);
  EXPECT_FALSE(annotation::isMarkAsAllowPrivate(call()));
  EXPECT_EQ(call()->annotationCount(), 2u);

  // Marking a method as overloaded also requires mangling for it, again as one record in each
  // family.
  annotation::markAsOverloaded(method());
  EXPECT_TRUE(annotation::isMarkedAsOverloaded(method()));
  EXPECT_TRUE(ga::isOverloadManglingRequired(method()));
  EXPECT_EQ(method()->annotationCount(), 2u);
}

TEST_F(Records, DeclarationFormsAnswerOnlyForASingleDeclarator) {
  auto same = newSymbol();
  VariableDeclaration* single = declaration(0);
  VariableDeclaration* pair = declaration(1);
  // Facts are written on the declarator and read through the enclosing declaration, which passes
  // the question on when it has exactly one declarator.
  ga::setNameSameAs(single->declarators[0].get(), same);
  annotation::markAsTargetedByDce(single->declarators[0].get());
  EXPECT_EQ(ga::getSymbolOfSameNameDecl(single), same);
  EXPECT_TRUE(annotation::isMarkedAsTargetedByDce(single));

  // Both declarators receive the same symbol and mark, so the empty answers for the whole
  // declaration come from the number of declarators and not from a disagreement between them.
  for (auto& declarator : pair->declarators) {
    ga::setNameSameAs(declarator.get(), same);
    annotation::markAsTargetedByDce(declarator.get());
  }
  EXPECT_EQ(ga::getSymbolOfSameNameDecl(pair->declarators[0].get()), same);
  EXPECT_EQ(ga::getSymbolOfSameNameDecl(pair), nullptr);
  EXPECT_FALSE(annotation::isMarkedAsTargetedByDce(pair));
}

TEST_F(Records, StoreRefusesASecondRecordAndReadsAForeignClassAsAbsent) {
  call()->makeAnnotation<ga::ExpressionInfo>();
  // A try block is used instead of EXPECT_THROW because the message text is checked too. FAIL
  // leaves the test at once if the second insertion is accepted.
  try {
    call()->makeAnnotation<ga::ExpressionInfo>();
    FAIL() << "no exception";
  } catch (const common::InternalError& e) {
    EXPECT_STREQ(e.what(), "Internal Error: AST annotation was already inserted.");
  }

  // A record of another class under a key: readers see nothing, writers fail.
  class Foreign : public AnnotationsHolder::Annotation {
   public:
    std::unique_ptr<Annotation> clone() const override { return std::make_unique<Foreign>(); }
  };
  Expression* node = sum();
  node->insertAnnotation(ga::SymbolInfo::KEY, std::make_unique<Foreign>());
  EXPECT_EQ(ga::getSymbolOfDecl(node), nullptr);
  // The writer throws instead of replacing the foreign record, whereas the reader above simply
  // reports no symbol.
  EXPECT_THROW(ga::setSymbolNodeRefersTo(node, newSymbol()), common::InternalError);
  // The type is no record: a record under any key leaves it alone.
  EXPECT_FALSE(ga::hasTypeAnnotation(node));
  ga::insertTypeIfAbsent(node, Types::INT());
  EXPECT_EQ(ga::getZorvType(node), Types::INT());
}

// The symbol record has a kind of its own below every other family's, and the type
// is held beside the records: beside records of other families, added and removed
// in any order, the typed readers, the readers by key and removal all find the same
// record or type, and so does a copy.
TEST(RecordKinds, TypeAndSymbolBesideOtherFamilies) {
  // The steps are a plain enum so that the lists below stay short and the first step of a run can
  // be streamed as a number in the failure trace.
  enum Step { TYPE, SYMBOL, NAME, FLAGS, DROP_TYPE, DROP_SYMBOL, DROP_NAME };
  // The runs vary the order of insertion and remove records from different positions, and some add
  // a type or symbol again after dropping it. For {TYPE, SYMBOL, DROP_TYPE, NAME, TYPE} the node
  // ends with a type, a symbol and a name kind, so three annotations are expected.
  const std::vector<std::vector<Step>> runs = {
      {TYPE},
      {SYMBOL},
      {TYPE, SYMBOL},
      {SYMBOL, TYPE},
      {NAME, SYMBOL},
      {SYMBOL, NAME},
      {NAME, TYPE, SYMBOL},
      {FLAGS, SYMBOL, NAME, TYPE},
      {TYPE, SYMBOL, NAME, DROP_TYPE},
      {TYPE, SYMBOL, NAME, FLAGS, DROP_SYMBOL},
      {TYPE, SYMBOL, DROP_TYPE, NAME, TYPE},
      {SYMBOL, NAME, FLAGS, DROP_NAME, DROP_SYMBOL, TYPE},
      {TYPE, SYMBOL, DROP_SYMBOL, DROP_TYPE, SYMBOL},
  };
  const auto symbol = newSymbol();
  for (const auto& run : runs) {
    Identifier node;
    // These flags model what the node should hold after each step; the checks compare the node and
    // its clone against them.
    bool type = false, named = false, flags = false, symbolled = false;
    for (const Step step : run) {
      switch (step) {
        case TYPE:
          ga::insertType(&node, Types::INT());
          type = true;
          break;
        case SYMBOL:
          ga::setSymbolNodeRefersTo(&node, symbol);
          symbolled = true;
          break;
        case NAME:
          ga::setNameTypeToNode(&node, ga::NameType::FQN_FIELD);
          named = true;
          break;
        case FLAGS:
          node.makeAnnotation<ga::ExpressionInfo>();
          flags = true;
          break;
        case DROP_TYPE:
          // The type has a removal function of its own because it is not a record, while the
          // symbol and name kind are removed by key.
          ga::removeType(&node);
          type = false;
          break;
        case DROP_SYMBOL:
          node.rmAnnotation(ga::SymbolInfo::KEY);
          symbolled = false;
          break;
        case DROP_NAME:
          node.rmAnnotation(ga::NameKindInfo::KEY);
          named = false;
          break;
      }
    }
    const auto copy = node.clone();
    for (const Node* holder : {static_cast<const Node*>(&node), static_cast<const Node*>(copy.get())}) {
      SCOPED_TRACE(::testing::Message() << "run of " << run.size() << " steps starting with " << run.front()
                                        << (holder == &node ? "" : ", copy"));
      const auto* expression = static_cast<const Expression*>(holder);
      // Starting with size_t makes the whole sum unsigned, matching the count it is compared with.
      // The type adds one like any record, although it is stored beside them.
      EXPECT_EQ(holder->annotationCount(), size_t{type} + symbolled + named + flags);
      EXPECT_EQ(ga::getZorvType(holder), type ? Types::INT() : Types::NONE());
      EXPECT_EQ(ga::hasTypeAnnotation(holder), type);
      EXPECT_EQ(ga::getSymbolOfDecl(expression), symbolled ? symbol : nullptr);
      EXPECT_EQ(ga::getSymbolOfDecl(static_cast<const Identifier*>(holder)), symbolled ? symbol : nullptr);
      // Lookup by key and lookup by class must return the same address, or both null once the
      // symbol was dropped.
      EXPECT_EQ(holder->getAnnotation(ga::SymbolInfo::KEY), holder->getAnnotation<ga::SymbolInfo>());
      EXPECT_EQ(ga::getNameTypeOfNode(holder), named ? ga::NameType::FQN_FIELD : ga::NameType::NONE);
      EXPECT_EQ(holder->getAnnotation<ga::ExpressionInfo>() != nullptr, flags);
    }
  }
}

TEST(RecordKinds, AFixedKindIsGivenOnce) {
  // Valid fixed kinds lie below FIXED_KINDS, so that constant is itself the first value refused.
  const std::pair<std::string, uint32_t> refused[] = {
      {"another-symbol-info", ga::SymbolInfo::FIXED_KIND},  // kind taken
      {ga::SymbolInfo::KEY, ga::SymbolInfo::FIXED_KIND},    // key and kind taken
      {"fresh-key", AnnotationsHolder::FIXED_KINDS},        // kind out of range
  };
  for (const auto& [key, kind] : refused)
    EXPECT_THROW(AnnotationsHolder::fixedKey(key, kind), common::InternalError) << key;
  Identifier node;
  ga::setSymbolNodeRefersTo(&node, newSymbol());
  // A refused registration must leave nothing behind. Had the key been tied to SymbolInfo's kind
  // before the exception, this lookup would return the symbol record just stored.
  EXPECT_EQ(node.getAnnotation("another-symbol-info"), nullptr);
}

TEST_F(Records, TransformationRecords) {
  Expression* expression = sum();
  // A null symbol is a legitimate value here. The getter returns an optional so that a stored null
  // can be told from a node that was never given one.
  ta::setSymbolOfVariableWithEvaluatedRes(expression, nullptr);
  const auto held = ta::getSymbolOfVariableWithEvaluatedRes(expression);
  ASSERT_TRUE(held.has_value());  // an empty pointer, unlike "never set"
  EXPECT_EQ(held.value(), nullptr);

  // The negative mark still creates a record, so the presence of annotations says nothing about
  // the flag's value.
  ta::markAsNotToBeSplit(call());
  EXPECT_TRUE(call()->hasAnnotations());
  EXPECT_FALSE(ta::isMarkAsToBeSplit(call()));
  ta::markAsToBeSplit(call());
  EXPECT_TRUE(ta::isMarkAsToBeSplit(call()));

  Identifier* id = program.node<Identifier>("x");
  // Storing NONE is the same as having no original type: the query turns true only after INT is
  // stored.
  ta::setOriginalMemExprObjectType(id, Types::NONE());
  EXPECT_FALSE(ta::hasOriginalMemExprObjectType(id));
  ta::setOriginalMemExprObjectType(id, Types::INT());
  EXPECT_TRUE(ta::hasOriginalMemExprObjectType(id));
  EXPECT_EQ(ta::getOriginalMemExprObjectType(id), Types::INT());

  // Keyed by node identity.
  FunctionDeclaration* f = method();
  GenericParameter* t = program.node<GenericParameter>("T");
  // `other` is a copy of the parameter at another address. The lookup with it finds nothing, so
  // callers have to pass the very node that was used for storing.
  GenericParameter other(*t);
  auto rtti = newSymbol();
  ta::setFormalParamSymOfGenericTypeInfo(f, t, rtti);
  EXPECT_EQ(ta::getFormalParamSymOfGenericTypeInfo(f, t), rtti);
  EXPECT_EQ(ta::getFormalParamSymOfGenericTypeInfo(f, &other), nullptr);

  // The mark creates the parameter's record without a field in it. The getter then returns a
  // pointer to an empty slot, where an unmarked parameter gives a null pointer.
  ta::markAsUsedOnce(param());
  ASSERT_NE(ta::getCorrespondingField(param()), nullptr);
  EXPECT_EQ(*ta::getCorrespondingField(param()), nullptr);
  EXPECT_TRUE(ta::isUsedOnce(param()));
}

TEST_F(Records, NodeRecords) {
  // Both types of a pair may be read from the very record being written.
  BinaryExpression* b = sum();
  // With NONE as the left type the pair is stored but does not count as an instanceof. The operand
  // types also become readable, with NONE as the first.
  annotation::markAsOriginallyInstanceof(b, Types::NONE(), Types::INT());
  EXPECT_FALSE(annotation::isOriginallyInstanceof(b));
  ASSERT_NE(annotation::getLeftRightTypes(b), nullptr);
  EXPECT_EQ(annotation::getLeftRightTypes(b)->first.getKind(), ZorvType::Kind::NONE);
  annotation::setLeftRightTypes(b, Types::INT(), Types::STRING());
  const auto& stored = *annotation::getLeftRightTypes(b);
  // Both arguments refer into the record being overwritten. From (INT, STRING) the result must be
  // (STRING, INT); assigning the first member before reading the second argument's source would
  // give (STRING, STRING).
  annotation::setLeftRightTypes(b, stored.second, stored.first);
  EXPECT_EQ(*annotation::getLeftRightTypes(b), std::make_pair(Types::STRING(), Types::INT()));

  // The instanceof types are apart from the operand types, and a copy gets its own.
  BinaryExpression plain;
  annotation::setLeftRightTypes(&plain, Types::INT(), Types::INT());
  EXPECT_EQ(annotation::getOriginalInstanceofTypes(&plain), nullptr);
  EXPECT_FALSE(annotation::isOriginallyInstanceof(&plain));
  annotation::markAsOriginallyInstanceof(b, Types::STRING(), Types::INT());
  const annotation::TypePair* marked = annotation::getOriginalInstanceofTypes(b);
  // The same aliasing case for the instanceof pair: (STRING, INT) becomes (INT, STRING), which is
  // what the clone taken next must keep.
  annotation::markAsOriginallyInstanceof(b, marked->second, marked->first);
  auto exprCopy = b->clone();
  auto* copied = static_cast<BinaryExpression*>(exprCopy.get());
  // Changing the source after cloning shows the pairs are separate: the copy still reads (INT,
  // STRING) and not DOUBLE twice.
  annotation::markAsOriginallyInstanceof(b, Types::DOUBLE(), Types::DOUBLE());
  ASSERT_TRUE(annotation::isOriginallyInstanceof(copied));
  EXPECT_EQ(*annotation::getOriginalInstanceofTypes(copied), std::make_pair(Types::INT(), Types::STRING()));
  EXPECT_EQ(*annotation::getLeftRightTypes(copied), std::make_pair(Types::STRING(), Types::INT()));

  // A copied class keeps pointing at the source's fake constructor.
  annotation::setFakeConstructor(cls(), method());
  auto copy = cls()->clone();
  EXPECT_EQ(annotation::getFakeConstructor(static_cast<ClassDeclaration*>(copy.get())), method());

  auto* m = program.node<ModuleDeclaration>("M");
  ModuleDeclaration second(*m);
  annotation::setMainModuleNode(m, m);
  // A module is the main one when its record points to itself. `second` points to `m`, so it is
  // not main, although it was copied from the main node.
  annotation::setMainModuleNode(&second, m);
  EXPECT_TRUE(annotation::isMainModuleNode(m));
  EXPECT_FALSE(annotation::isMainModuleNode(&second));
  EXPECT_EQ(annotation::getMainModuleNode(&second), m);
}

TEST_F(Records, FunctionRecord) {
  FunctionDeclaration* f = method();
  // Like the other negative marks, this creates the record but leaves the answer false.
  annotation::markAsNonInternal(f);
  EXPECT_TRUE(f->hasAnnotations());
  EXPECT_FALSE(annotation::isMarkedAsInternal(f));
  annotation::markAsInternal(f);
  EXPECT_TRUE(annotation::isMarkedAsInternal(f));
  EXPECT_FALSE(annotation::isMarkedAsNative(f));

  VariableDeclarator* one = declaration(0)->declarators[0].get();
  // The function record is also accepted on a variable declarator, and setting one flag there
  // leaves the other at false.
  annotation::markAsForceInline(one);
  EXPECT_TRUE(annotation::isMarkedAsForceInline(one));
  EXPECT_FALSE(annotation::isMarkedAsMaybeSendToExternal(one));

  // The type before the rewrite when recorded, else the current one.
  EXPECT_EQ(annotation::getOrigFuncType(f).getKind(), ZorvType::Kind::NONE);
  ga::insertType(f, Types::VOID_NO_ARG_CB());
  // A recorded NONE counts as not recorded, so the getter falls back to the method's current type
  // until a real type is stored.
  annotation::setOrigFuncType(f, Types::NONE());
  EXPECT_FALSE(annotation::hasOrigFuncType(f));
  EXPECT_EQ(annotation::getOrigFuncType(f), Types::VOID_NO_ARG_CB());
  annotation::setOrigFuncType(f, Types::STRING_NO_ARG_CB());
  EXPECT_EQ(annotation::getOrigFuncType(f), Types::STRING_NO_ARG_CB());

  ClassDeclaration other(*cls());
  // The record is dereferenced without a check, which works because the marks earlier in this test
  // already created it.
  f->getAnnotation<annotation::FunctionInfo>()->classesMethodWasCopiedTo.insert(cls());
  EXPECT_TRUE(annotation::wasMergedMergedInto(cls(), f));
  // Membership goes by node address, so a copy of the class is not found even though its contents
  // match.
  EXPECT_FALSE(annotation::wasMergedMergedInto(&other, f));
}

TEST_F(Records, CopiedClassSharesItsRecordedType) {
  const ZorvType type = TypeCreator::createStruct(cls()->symbol->asStructShared());
  // Creating the struct type also records it on the class declaration. Before that call the class
  // would read NONE, as the bare node test shows.
  EXPECT_EQ(type_annotation::getClassObjType(cls()), type);
  auto copy = cls()->clone();
  const ZorvType copied = type_annotation::getClassObjType(static_cast<ClassDeclaration*>(copy.get()));
  EXPECT_EQ(copied, type);
  // A second request answers the recorded value.
  EXPECT_EQ(TypeCreator::createStruct(cls()->symbol->asStructShared()), type);
}

}  // namespace
}  // namespace zorv::compiler
