/*
 * Builds the names that keep overloads apart in the output. A visitor walks each type annotation
 * and collects short codes in source order, which are joined with "_"; the function's name and its
 * parameter codes are then framed by fixed markers. Types are taken as written in the declaration,
 * without resolving them, so the result depends on the spelling alone.
 */
#include "compiler/services/AstUtilsMangling.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/StringUtils.h"
#include "common/TypeNames.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler::astutils::mangling {

using namespace zorv::parser;

namespace {

// Collects the parts of a type annotation's code; the parts of a child are
// added in place. Other node kinds add nothing.
class _TypeMangler : public VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  void visit(IdentifierType* node) override {
    // All names of this group share one fixed code, so overloads that differ only in them get the
    // same name.
    if (common::type::isNonPrintable(node->name)) {
      parts.emplace_back("a");
      return;
    }
    std::string name = node->name;
    // A type name of several words would break the identifier: "unsigned int" becomes
    // "unsigned_int".
    std::replace(name.begin(), name.end(), ' ', '_');
    parts.push_back(std::move(name));
  }

  void visit(MemberedType* node) override {
    add(node->object.get());
    add(node->member.get());
  }

  void visit(NullableType* node) override {
    add(node->type.get());
    // Modifiers follow the type they apply to, so a nullable int gives int_NL.
    parts.emplace_back("NL");
  }

  void visit(ExistentType* node) override {
    add(node->type.get());
    parts.emplace_back("EX");
  }

  void visit(ArrayType* node) override {
    add(node->elementType.get());
    parts.push_back("AR" + std::to_string(node->dimensions));
  }

  void visit(CallbackType* node) override {
    add(node->returnType.get());
    // The GAB and GAE markers enclose the parameters, so a nested callback stays distinct from
    // what follows it. A callback returning void with one variadic int parameter gives
    // void_GAB_V_int_GAE.
    parts.emplace_back("GAB");
    for (size_t i = 0; i < node->cbParams.size(); ++i) {
      // A negative index means that no parameter is variadic.
      if (node->variadicIndex >= 0 && static_cast<size_t>(node->variadicIndex) == i) parts.emplace_back("V");
      add(node->cbParams[i].get());
    }
    parts.emplace_back("GAE");
  }

  void visit(GenericInstantiationType* node) override {
    // Foo<int> gives CB_Foo_int_CE; the end marker shows where the arguments stop.
    parts.emplace_back("CB");
    add(node->genericType.get());
    for (const auto& argument : node->arguments) add(argument.get());
    parts.emplace_back("CE");
  }

  std::vector<std::string> parts;

 private:
  void add(Node* node) {
    if (node != nullptr) node->accept(this);
  }
};

std::string typeCode(Type* type) {
  _TypeMangler mangler;
  if (type != nullptr) type->accept(&mangler);
  return common::join(mangler.parts, "_");
}

std::string parameterCode(Parameter* parameter) {
  if (auto* modifier = parser::dyn_cast<ParameterModifier>(parameter)) {
    // Each modifier adds its prefix and hands the wrapped parameter on.
    return to_string(modifier->modifier) + "_" + parameterCode(modifier->wrapped.get());
  }
  auto* formal = parser::dyn_cast<FormalParameter>(parameter);
  return formal != nullptr ? typeCode(formal->type.get()) : std::string();
}

// [return type code] "_" name "_PB_" { ["V"] parameter code "_" } "PE"
std::string mangleFunctionName(const std::string& name, Type* returnType, const nodeutils::ParamList& params) {
  // Constructors pass no return type, so their names begin with the underscore added next.
  std::string mangled = returnType != nullptr ? typeCode(returnType) : std::string();
  mangled += '_';
  mangled += name;
  mangled += "_PB_";
  for (const auto& parameter : params) {
    const FormalParameter* formal = parameter ? nodeutils::getFormalParameter(parameter.get()) : nullptr;
    // Here the V is joined directly to the parameter code, as in Vint_, and precedes any modifier
    // prefix.
    if (formal != nullptr && formal->isVariadic) mangled += 'V';
    mangled += parameterCode(parameter.get());
    mangled += '_';
  }
  mangled += "PE";
  return mangled;
}

}  // namespace

std::string getMangledFunctionName(FunctionDeclaration* function) {
  const std::string name = function->id ? function->id->name : std::string();
  return mangleFunctionName(name, function->returnType.get(), function->params);
}

std::string getMangledFunctionName(ConstructorDeclaration* constructor) {
  return mangleFunctionName(nodeutils::getConstructorClassName(constructor), nullptr, constructor->params);
}

}  // namespace zorv::compiler::astutils::mangling
