#pragma once

// A type-checked user file with the transformation helpers and one conversion
// generator over them. Enumeration values are read from the enumerators'
// initialisers; the type-information helper records what it is asked to register.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/DirectedGraph.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/TransformFixture.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/generators/IConversionGenerator.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/typesyntax/ITypeUtils.h"

namespace zorv::testing {

class LiteralEnumUtils final : public compiler::IEnumUtils {
 public:
  void validateEnumerators(parser::EnumDeclaration*, compiler::ErrorLog&, compiler::IEnumeratorTyper&) override {}
  bool isFaultless(parser::EnumDeclaration*, compiler::IEnumeratorTyper&) override { return true; }
  void assignDefaultValues(parser::EnumDeclaration*) override {}
  const std::set<int64_t>& getValues(const parser::EnumDeclaration* declaration) const override;
  Maybe<Range> getRange(const parser::EnumDeclaration* declaration) const override;
  int64_t getEnumeratorValue(parser::Enumerator* enumerator) const override;

 private:
  mutable std::map<const parser::EnumDeclaration*, std::set<int64_t>> values;
};

class RecordingRtti final : public compiler::IRttiGeneratorHelper {
 public:
  common::Guard startAstTraverse() override {
    return common::Guard([] {});
  }
  common::Guard startFunction(bool) override {
    return common::Guard([] {});
  }
  void registerRttiType(const compiler::ZorvType& type) override { registered.push_back(type); }
  void registerAnnotatedRttiType(const compiler::ZorvType&) override {}
  void addInterfaceFlags(symbol_table::Class*) override {}
  bool mayAddInterfaceFlags(const symbol_table::Class*) const override { return false; }
  void finish() override {}
  void addTypeInfoParamsToConstructor(parser::ConstructorDeclaration*) override {}
  void addTypeInfoParamsToFunction(parser::FunctionDeclaration*) override {}
  void addTypeInfoArgsToCall(parser::CallExpression*, parser::Declaration*) override {}
  void addTypeInfoArgsToNew(parser::NewExpression*, parser::Declaration*) override {}
  void transformInstanceof(parser::BinaryExpression*, ExprPtr&, parser::Declaration*) override {}
  ExprPtr createInstanceofTest(ExprPtr&, compiler::ZorvType, parser::Declaration*) override { return nullptr; }
  ExprPtr createRttiExpr(const compiler::ZorvType&, const WeakScope&, parser::Declaration*) override { return nullptr; }
  ExprPtr createRttiMemberExpr(const compiler::ZorvType&, const WeakScope&, parser::Declaration*) override {
    return nullptr;
  }
  void resolveRttiMemberExpr(parser::MemberExpression*, parser::Declaration*) override {}
  void adaptGenericReceiverCall(parser::CallExpression*, parser::Declaration*) override {}
  ExprPtr createTypeInfoExpr(const compiler::ZorvType&, const WeakScope&, parser::Declaration*) override {
    return nullptr;
  }
  bool markedOriginalInstanceof() const override { return false; }
  std::vector<compiler::ZorvType> registered;
};

class ConversionFixture : public TransformFixture {
 public:
  using Opt = compiler::IConversionGenerator::ConversionOpt;
  using Opts = compiler::IConversionGenerator::ConversionOpts;
  using Statements = std::vector<std::unique_ptr<parser::Statement>>;

  explicit ConversionFixture(const std::string& text);
  ~ConversionFixture();

  // The initialiser of the first variable of that name.
  std::unique_ptr<parser::Expression>& init(const std::string& name);
  // The declared type of the first variable of that name.
  compiler::ZorvType typeOf(const std::string& name);
  // The initialiser of the variable converted to the target; the result and the
  // new statements, each printed with placeholder names renumbered.
  std::string convert(const std::string& name, const compiler::ZorvType& target, Opts opts = {},
                      Statements* newStmts = nullptr);
  // The declaration of the function that a call's callee refers to.
  parser::FunctionDeclaration* calledFunction(parser::Expression* call);
  // The members of the program-wide holder class after its constructor, printed.
  std::vector<std::string> holderMembers();
  // The functions among them.
  std::vector<parser::FunctionDeclaration*> holderFunctions();

  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  compiler::CastChecker castChecker;
  compiler::DirectedGraph<symbol_table::Symbol*> graph;
  compiler::AstModifyHelper helper;
  LiteralEnumUtils enums;
  RecordingRtti rtti;
  std::unique_ptr<compiler::IConversionGenerator> generator;
};

// The tree printed with placeholder names renumbered t1, t2, ...
std::string printed(const parser::Node* node);

}  // namespace zorv::testing
