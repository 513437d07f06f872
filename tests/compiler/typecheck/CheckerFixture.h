#pragma once

// A type checker made over a linked snippet, with reach into its private state.

#include <memory>
#include <string>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/typecheck/IGenericArgsInferencer.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"
#include "support/Services.h"

namespace zorv::compiler {

// Opens TypeCheckerImpl's private operations and fields to the tests.
struct TypeCheckerTestPeer {
  explicit TypeCheckerTestPeer(ITypeChecker& checker) : impl(static_cast<TypeCheckerImpl&>(checker)) {}

  ZorvType& result() { return impl.result; }
  std::vector<ZorvType>& returnTypes() { return impl.returnTypes; }
  bool& inConstructor() { return impl.inConstructor; }
  bool& inClassBody() { return impl.inClassBody; }
  bool& inMethod() { return impl.inMethod; }
  bool& inNestedFunction() { return impl.inNestedFunction; }
  common::Guard enterFunctionDeclarationContext() { return impl.enterFunctionDeclarationContext(); }
  common::Guard enterFunctionExpressionContext() { return impl.enterFunctionExpressionContext(); }
  bool isCaseTypeAccepted(const ZorvType& caseType, const ZorvType& switchType) {
    return impl.isCaseTypeAccepted(caseType, switchType);
  }
  bool& checkingTypeAnnotations() { return impl.checkingTypeAnnotations; }
  size_t& linesPerRun() { return impl.linesPerRun; }
  ZorvType& currentStructType() { return impl.currentStructType; }
  std::shared_ptr<symbol_table::Struct>& currentStruct() { return impl.currentStruct; }
  const std::shared_ptr<symbol_table::Symbol>& iComparableSymbol() { return impl.iComparableSymbol; }

  // The services the checker works with, taken from the record it was made over.
  const IEnumUtils* enumUtils() const { return impl.enumUtils; }
  const CastChecker* castChecker() const { return impl.castChecker; }
  const IOverloadChooser* overloadChooser() const { return impl.overloadChooser; }

  // Whether each component exists, in declaration order.
  std::vector<bool> components() const {
    return {impl.enumUtils != nullptr,
            impl.castChecker != nullptr,
            impl.funcMaybeSendToExternalGetter != nullptr,
            impl.overloadChooser != nullptr,
            impl.tcUtils != nullptr,
            impl.forInEachTypeValidator != nullptr,
            impl.typeAnnotationChecker != nullptr,
            impl.errorMarker != nullptr,
            impl.genericArgsInferencer != nullptr};
  }

  bool checkNestedStructure(parser::Structure* s) { return impl.checkNestedStructure(s); }
  void checkBaseTypes(parser::Structure* s) { impl.checkBaseTypes(s); }
  common::Guard pushReturnType(ZorvType t) { return impl.pushReturnType(std::move(t)); }
  common::Guard pushConstructorReturnType() { return impl.pushConstructorReturnType(); }
  TypeCheckerImpl::CurrentStructRestorer setCurrentStruct(ZorvType t, std::shared_ptr<symbol_table::Struct> s) {
    return impl.setCurrentStruct(std::move(t), std::move(s));
  }
  template <class D>
  void checkVariadicParameters(D* declaration) {
    impl.checkVariadicParameters(declaration);
  }
  void raiseCaseTypeMismatch(parser::SwitchCase* c) { impl.raiseCaseTypeMismatch(c); }
  ZorvType markDeclarationAsError(parser::VariableDeclaration* d) { return impl.markDeclarationAsError(d); }
  void visit(parser::Node* node) { impl.visitNode(node); }
  TcUtils& tcUtils() { return *impl.tcUtils; }
  IGenericArgsInferencer& inferencer() { return *impl.genericArgsInferencer; }
  ErrorLog& log() { return impl.errorLog; }
  template <class T>
  ZorvType checkConstructorCall(T* expression, const ZorvType& classType) {
    return impl.checkConstructorCall(expression, classType);
  }
  ZorvType checkAsOverloadedCallById(parser::CallExpression* call, std::vector<ZorvType>* argTypes) {
    return impl.checkAsOverloadedCallById(call, argTypes);
  }
  ZorvType substituteByMap(const ZorvType& type, const TypeCheckerImpl::ArgsMapPtr& map) {
    return impl.substituteByMap(type, map);
  }

  TypeCheckerImpl& impl;
};

}  // namespace zorv::compiler

namespace zorv::testing {

// One user file "t" linked with the library; the type checker is created over
// the services made after linking and the driver's log, and checks only when asked.
class CheckerFixture {
 public:
  explicit CheckerFixture(const std::string& text, bool withStdLib = true);

  // Runs check over all programs.
  void check();
  // The walk of check without its final pass, so that multi-choice types stay
  // as the rules made them.
  void checkUnresolved();
  parser::Program* program() { return front.program("t"); }
  std::vector<std::string> diagnostics() { return front.diagnostics(); }
  // The nodes of kind T of the user file, in walk order, only those with the
  // name when one is given.
  template <class T>
  std::vector<T*> nodes(const std::string& name = "");
  template <class T>
  T* node(const std::string& name = "");

  FrontEnd front;
  std::unique_ptr<compiler::CompilationServices> services;
  compiler::WrapperManager& wrappers;
  compiler::NodeModifiersManager& modifiers;
  compiler::ITypeUtils& typeUtils;
  std::unique_ptr<compiler::ITypeChecker> checker;
  compiler::TypeCheckerTestPeer peer;
};

template <class T>
std::vector<T*> CheckerFixture::nodes(const std::string& name) {
  return nodesOf<T>(program(), name);
}

template <class T>
T* CheckerFixture::node(const std::string& name) {
  return firstNodeOf<T>(program(), name);
}

}  // namespace zorv::testing
