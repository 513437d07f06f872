/*
 * Sets up a compiled snippet with a conversion generator over it and lets tests run conversions by
 * variable name and read the outcome as text. A name leads to a declarator whose initialiser slot
 * is rewritten in place, so converting the same name twice starts from the first result. Generated
 * converter functions are reached through the callee of the call left in the slot or, once the
 * generator has finished, through the holder class that the constructor prepares.
 */
#include "ConversionFixture.h"

#include <stdexcept>
#include <unordered_map>

#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/TreePrinter.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {

using compiler::ZorvType;

// Fills the set on the first request and hands out a reference into the map, which stays valid
// because std::map does not move its entries.
const std::set<int64_t>& LiteralEnumUtils::getValues(const parser::EnumDeclaration* declaration) const {
  auto found = values.find(declaration);
  if (found != values.end()) return found->second;
  std::set<int64_t>& result = values[declaration];
  for (const auto& enumerator : declaration->enumerators) result.insert(getEnumeratorValue(enumerator.get()));
  return result;
}

Maybe<compiler::IEnumUtils::Range> LiteralEnumUtils::getRange(const parser::EnumDeclaration* declaration) const {
  const std::set<int64_t>& all = getValues(declaration);
  // Only gapless values form a range: 5 and 6 give 6 - 5 + 1 = 2, the size of the set, while 1 and
  // 3 give 3 against 2 and yield nothing. The empty test comes first because rbegin needs an
  // element.
  if (all.empty() || *all.rbegin() - *all.begin() + 1 != static_cast<int64_t>(all.size())) return {};
  return Range{*all.begin(), *all.rbegin()};
}

int64_t LiteralEnumUtils::getEnumeratorValue(parser::Enumerator* enumerator) const {
  if (!enumerator->value) throw std::out_of_range("enumerator without a value");
  return compiler::astutils::expressions::getNumericLiteralValue(enumerator->value.get());
}

ConversionFixture::ConversionFixture(const std::string& text)
    : TransformFixture(text),
      typeUtils(compiler::ITypeUtils::create(front.finder(), wrappers)),
      castChecker(wrappers, front.finder(), *typeUtils),
      helper(&front.finder(), modifiers, wrappers, *typeUtils, utils, &graph) {
  for (const std::string& line : front.diagnostics()) {
    // Construction fails on a line starting with E, so no test runs on a broken snippet; other
    // diagnostics are let through.
    if (line.front() == 'E') throw std::runtime_error("snippet does not compile: " + line);
  }
  helper.createInternalFreeFunctionsContainers(&front.compiler().getPrograms(), Maybe<parser::Program*>(program()));
  generator =
      compiler::IConversionGenerator::create(front.finder(), wrappers, *typeUtils, castChecker, helper, rtti, enums);
}

ConversionFixture::~ConversionFixture() = default;

std::unique_ptr<parser::Expression>& ConversionFixture::init(const std::string& name) {
  return node<parser::VariableDeclarator>(name)->init;
}

ZorvType ConversionFixture::typeOf(const std::string& name) {
  return compiler::TypeCreator::getTypeOfNode(node<parser::VariableDeclarator>(name));
}

std::string ConversionFixture::convert(const std::string& name, const ZorvType& target, Opts opts,
                                       Statements* newStmts) {
  auto& slot = init(name);
  // Taken before the conversion, which may put a new expression into the slot; that one must be
  // linked to the same declarator.
  parser::Node* parent = slot->parent;
  generator->convert(slot, target, newStmts, opts);
  if (slot->parent != parent) return "<parent lost>";
  std::string text = printed(slot.get());
  if (newStmts != nullptr) {
    for (const auto& statement : *newStmts) text += " " + printed(statement.get());
  }
  return text;
}

parser::FunctionDeclaration* ConversionFixture::calledFunction(parser::Expression* call) {
  auto* expression = dynamic_cast<parser::CallExpression*>(call);
  if (expression == nullptr) throw std::invalid_argument("not a call");
  auto symbol = compiler::global_annotation::getSymbolOfDecl(expression->callee.get());
  auto* function =
      symbol ? dynamic_cast<parser::FunctionDeclaration*>(dynamic_cast<parser::Node*>(symbol->node)) : nullptr;
  if (function == nullptr) throw std::invalid_argument("callee is no function");
  return function;
}

std::vector<std::string> ConversionFixture::holderMembers() {
  std::vector<std::string> members;
  const auto& body = helper.getInternalGlobalHolder()->body;
  for (size_t i = 1; i < body.size(); ++i) members.push_back(printTree(body[i].get()));
  return members;
}

std::vector<parser::FunctionDeclaration*> ConversionFixture::holderFunctions() {
  std::vector<parser::FunctionDeclaration*> functions;
  for (const auto& member : helper.getInternalGlobalHolder()->body) {
    // Unwraps modifiers such as static, however deeply nested, to reach the declaration; members
    // that are no functions drop out at the cast.
    parser::Node* node = member.get();
    while (auto* modifier = dynamic_cast<parser::StatementModifier*>(node)) node = modifier->wrapped.get();
    if (auto* function = dynamic_cast<parser::FunctionDeclaration*>(node)) functions.push_back(function);
  }
  return functions;
}

std::string printed(const parser::Node* node) {
  TreePrintOpts options;
  // Numbering restarts with every call, so t1 in two separately printed texts may stand for
  // different names.
  options.renumberPlaceholders = true;
  return printTree(node, options);
}

}  // namespace zorv::testing
