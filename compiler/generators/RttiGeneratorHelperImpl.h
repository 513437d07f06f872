#pragma once

// The type-information generator behind IRttiGeneratorHelper, shared by its
// three source files: objects and type-information expressions
// (RttiGeneratorHelper.cpp), instance tests and interface flags
// (RttiGeneratorHelperInstanceof.cpp), hidden parameters and arguments
// (RttiGeneratorHelperParams.cpp).

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/LinkedHashSet.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/generators/IRttiGeneratorHelper.h"

namespace zorv::parser {
class GenericParameter;
class Structure;
class InterfaceDeclaration;
class Node;
class VariableDeclarator;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class AstNodeCreator;
class FakeIdGen;

class GenericRttiHelperImpl final : public IRttiGeneratorHelper {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using ScopePtr = std::shared_ptr<symbol_table::Scope>;
  using GenericParams = std::vector<std::unique_ptr<parser::GenericParameter>>;

  GenericRttiHelperImpl(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                        const NodeModifiersManager& modifiers, const ITypeUtils& typeUtils, AstModifyHelper& helper,
                        ToStringSpecializationGen& toStringGen, bool placesKept);

  common::Guard startAstTraverse() override;
  common::Guard startFunction(bool nested) override;
  void addTypeInfoParamsToConstructor(parser::ConstructorDeclaration* constructor) override;
  void addTypeInfoParamsToFunction(parser::FunctionDeclaration* function) override;
  void addTypeInfoArgsToCall(parser::CallExpression* call, parser::Declaration* declaration) override;
  void addTypeInfoArgsToNew(parser::NewExpression* newExpr, parser::Declaration* declaration) override;
  void transformInstanceof(parser::BinaryExpression* binary, ExprPtr& slot, parser::Declaration* declaration) override;
  ExprPtr createInstanceofTest(ExprPtr& tested, ZorvType type, parser::Declaration* declaration) override;
  ExprPtr createRttiExpr(const ZorvType& type, const WeakScope& scope, parser::Declaration* declaration) override;
  ExprPtr createRttiMemberExpr(const ZorvType& type, const WeakScope& scope, parser::Declaration* declaration) override;
  void resolveRttiMemberExpr(parser::MemberExpression* member, parser::Declaration* declaration) override;
  void addInterfaceFlags(symbol_table::Class* classSymbol) override;
  bool mayAddInterfaceFlags(const symbol_table::Class* classSymbol) const override;
  void adaptGenericReceiverCall(parser::CallExpression* call, parser::Declaration* declaration) override;
  void registerRttiType(const ZorvType& type) override;
  void registerAnnotatedRttiType(const ZorvType& type) override;
  void finish() override;
  ExprPtr createTypeInfoExpr(const ZorvType& type, const WeakScope& scope, parser::Declaration* declaration) override;
  bool markedOriginalInstanceof() const override { return originalInstanceofMarked; }

 private:
  // ---- Objects ----
  ExprPtr createRttiObjectRef(const ZorvType& type, const ScopePtr& scope);
  // The free variable an object is stored in, in its holder.
  parser::VariableDeclarator* createObjectVariable(const ZorvType& type);
  SymbolPtr createRttiObject(const ZorvType& type);
  ExprPtr createRttiObjectInstanceFunc(const ZorvType& type, const ScopePtr& scope);
  ExprPtr createRttiObjectToString(const ZorvType& type, const ScopePtr& scope);
  // What making the object would leave behind besides the object itself: its
  // variable (empty), the interface flag field its instance test reads and, when
  // `conversion`, the string conversion its toString calls, made in the same order.
  void makeObjectDependencies(const ZorvType& type, bool conversion);
  // The value type whose string conversion an object of the type asks the
  // generator for; NONE when it asks for none.
  ZorvType convertedValueType(const ZorvType& type) const;
  // Per registered type in order, for those whose objects are not made (`wanted`
  // false): whether the string conversion makeObjectDependencies would ask for may
  // be seen by anything else (see finish).
  std::vector<bool> conversionsSeen(const std::vector<bool>& wanted) const;
  // Adds the generic arguments an instance test of the type compares with, and
  // theirs, to the wanted types.
  void wantGenericArgsOf(const ZorvType& type);
  // object.<fresh name> tagged with the name kind, typed as given.
  ExprPtr createTaggedMember(ExprPtr object, uint32_t nameType, const ZorvType& type);

  // ---- Tests ----
  ExprPtr createGenericParamTest(ExprPtr tested, const ZorvType& type, parser::Declaration* declaration);
  ExprPtr createGenericInstanceTest(ExprPtr tested, const ZorvType& type, parser::Declaration* declaration);
  ExprPtr createInterfaceTest(ExprPtr tested, const ZorvType& type);
  // `x2 != null && test` when the tested value's type admits null; x2 a copy of x.
  ExprPtr withNullTest(const parser::Expression& tested, ExprPtr test);
  // annotation::markAsOriginallyInstanceof, noted.
  void markAsOriginallyInstanceof(parser::Expression* test, const ZorvType& left, const ZorvType& right);
  SymbolPtr getInterfaceFlagField(parser::InterfaceDeclaration* interface);
  // Adds to the class the prototype fields that copy the flags and type-information
  // fields of its interfaces: the flag value true for a NONE type, else the type's object.
  void addFlagCopies(parser::Structure* classDecl, const std::vector<std::pair<SymbolPtr, ZorvType>>& copies);

  // ---- Parameters and arguments ----
  void addTypeInfoParams(parser::FunctionDeclaration* function, const GenericParams& params);
  void addTypeInfoArgs(parser::Expression* node, parser::Expression* callee,
                       std::vector<std::unique_ptr<parser::Expression>>& arguments,
                       const ZorvType::GenericArgList& args, parser::Declaration* declaration);
  ExprPtr createTypeInfoParamRef(parser::Declaration* declaration, const ZorvType& type, const ScopePtr& scope);
  // super(...) and this(...): true when the call was handled.
  bool addTypeInfoArgsToCtorCall(parser::CallExpression* call);
  void addTypeInfoArgsToStaticMethodCall(parser::CallExpression* call, parser::FunctionDeclaration* function,
                                         parser::Declaration* declaration);

  const GlobalSymbolFinder& finder;
  const WrapperManager& wrappers;
  const NodeModifiersManager& modifiers;
  const ITypeUtils& typeUtils;
  AstModifyHelper& helper;
  ToStringSpecializationGen& toStringGen;
  AstNodeCreator& creator;
  FakeIdGen& fakeIdGen;
  const bool useStdLib;
  // See IRttiGeneratorHelper::create.
  const bool placesKept;
  SymbolPtr extToStringMethod;
  // Some test carries the types of the instanceof it was made from.
  bool originalInstanceofMarked = false;

  std::unordered_map<ZorvType, SymbolPtr> rttiObjects;
  // Per class, in insertion order: the interface type-information fields its
  // constructors fill from one of the class's own generic parameters.
  std::unordered_map<symbol_table::Class*, std::vector<std::pair<SymbolPtr, ZorvType>>> ctorTypeInfoAssignments;
  common::LinkedHashSet<ZorvType> registeredTypes;
  // The registered types whose objects `finish` makes (see registerAnnotatedRttiType).
  std::unordered_set<ZorvType> wantedTypes;
  AstModifyHelper::QueuedTasks queuedTasks;
  bool traversing = false;
  // In a function nested in the method or constructor given as context.
  bool inNestedFunction = false;
  std::unordered_map<parser::InterfaceDeclaration*, SymbolPtr> interfaceFlagFields;
};

// The generic parameter node a generic-parameter type stands for; null for any other type.
parser::GenericParameter* genericParamNodeOf(const ZorvType& type);

}  // namespace zorv::compiler
