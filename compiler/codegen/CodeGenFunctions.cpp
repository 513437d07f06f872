// Functions and methods, module-member functions, variables of the dependency
// order, parameter lists with the variadic prologue, and call argument lists.

#include <functional>
#include <string>
#include <vector>

#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::dyn_cast;
using tree_steps::nodeOf;

namespace {

// Falls back to NONE for a node without a valid type, so callers can ask the result about variadic
// parameters without a null test.
const ZorvType& typeOf(parser::Node* node) {
  const ZorvType* type = global_annotation::getValidZorvType(node);
  return type != nullptr ? *type : Types::NONE();
}

}  // namespace

// Writes N:function(..){..} inside a module's object and function N(..){..} elsewhere. The
// function is marked ahead of its body, so a recursive call met there cannot start the same
// function again.
void CodeGenImpl::generateFunction(parser::FunctionDeclaration* function) {
  if (!isUsedNode(function) || markEmitted(function)) return;
  const bool isMethod = astutils::declarations::ifStructMethod(function);
  const bool isStatic = parser::nodeutils::hasStaticModifier(function);
  const bool isGlobalObject = astutils::declarations::isCompiledAsGlobalObject(function, nodeModifiersManager);
  const bool inModuleObject = astutils::declarations::ifParentScopeIsModule(function) && memberSeparatorHook;
  // Called after the tests for use and repetition, so a skipped function leaves no stray
  // separator, and before the listener's node opens, so the separator stays outside it.
  if (inModuleObject) memberSeparatorHook();
  {
    NodeGuard guard;
    if (inModuleObject) {
      generateFunctionName(function, isMethod, isStatic, isGlobalObject);
      out << ':';
      guard = callNodeListener(function);
      out << "function";
    } else {
      guard = callNodeListener(function);
      out << "function ";
      generateFunctionName(function, isMethod, isStatic, isGlobalObject);
    }
    const ZorvType& type = typeOf(function);
    generateParams(function->params, type);
    out << '{';
    // The parameter list of such a function was written empty, so its parameters have to be set up
    // here, before the first statement of the body reads them.
    if (type.hasVariadicParam()) generateExtractingParamsForVariadicParmFunc(function->params, type);
    if (function->body != nullptr) {
      for (auto& statement : function->body->body) parser::Visitor::visitNode(statement);
    }
    out << '}';
  }
  writeDebugSpace();
}

// Non-static methods and functions compiled as global objects go by getAbiFqn, others, such as a
// static method that is no global object, by getAbiName. Code that refers to the function must
// choose the same way; generatePrototypeMethod does so for its slots.
void CodeGenImpl::generateFunctionName(parser::FunctionDeclaration* function, bool isMethod, bool isStatic,
                                       bool isGlobalObject) {
  NodeGuard guard = callNodeListener(function->id.get());
  if ((isMethod && !isStatic) || isGlobalObject) {
    out << idGenerator.getAbiFqn(function);
  } else {
    out << idGenerator.getAbiName(function);
  }
}

// A variadic function gets just an empty pair of parentheses;
// generateExtractingParamsForVariadicParmFunc then supplies the parameters inside the body.
void CodeGenImpl::generateParams(std::vector<std::unique_ptr<parser::Parameter>>& params,
                                 const ZorvType& functionType) {
  out << '(';
  if (!functionType.hasVariadicParam()) {
    bool first = true;
    for (auto& param : params) {
      if (!first) out << ',';
      first = false;
      parser::Visitor::visitNode(param.get());
    }
  }
  out << ')';
}

void CodeGenImpl::generateExtractingParamsForVariadicParmFunc(std::vector<std::unique_ptr<parser::Parameter>>& params,
                                                              const ZorvType& functionType) {
  // The two lists run in parallel, one entry per parameter. A parameter without a formal one still
  // adds a writer that writes nothing and an empty name, so that positions keep matching.
  std::vector<std::function<void()>> writers;
  std::vector<std::string> names;
  writers.reserve(params.size());
  names.reserve(params.size());
  for (auto& param : params) {
    parser::FormalParameter* formal = parser::nodeutils::getFormalParameter(param.get());
    // The writer runs after this loop turn is over, so it captures the pointer by value; a
    // reference to the local variable would dangle by then.
    writers.emplace_back([this, formal] {
      if (formal != nullptr && formal->id != nullptr) parser::Visitor::visitNode(formal->id.get());
    });
    names.push_back(formal != nullptr ? idGenerator.getAbiName(formal) : std::string());
  }
  converter.genExtractionParamsForVariadicParmFunc(writers, names, functionType, 0, out);
}

void CodeGenImpl::generateVariable(symbol_table::Symbol* symbol) {
  auto* declarator = dyn_cast<parser::VariableDeclarator>(nodeOf(symbol));
  if (declarator == nullptr || !isUsedNode(declarator) || markEmitted(declarator)) return;
  // Has to come before the declaration's first characters: whatever it writes would otherwise land
  // in the middle of the statement.
  generateAuxInlinedBody(declarator->init.get());
  if (astutils::declarations::isCompiledAsGlobalObject(symbol, nodeModifiersManager)) out << "var ";
  {
    NodeGuard guard = callNodeListener(declarator);
    {
      // Closed before the equals sign, so that the listener's node for the name does not take in
      // the initializer.
      NodeGuard idGuard = callNodeListener(declarator->id.get());
      out << idGenerator.getAbiFqn(declarator);
    }
    if (declarator->init != nullptr) {
      out << '=';
      auto order = setExprOrder(ExprOrder::Op::ASSIGN);
      parser::Visitor::visitNode(declarator->init);
    }
    out << ';';
  }
  writeDebugSpace();
}

void CodeGenImpl::generateCallArguments(const ZorvType& /*calleeType*/,
                                        std::vector<std::unique_ptr<parser::Expression>>& arguments,
                                        CallArgOpts options) {
  // A comma expression as an argument needs parentheses of its own: f((a,b)) passes one value,
  // f(a,b) two. Hence an operator of equal order is wrapped too, even when NO_PARENTHESES leaves
  // out the outer pair.
  auto order = setExprOrderWrappingEqual(ExprOrder::Op::COMMA, true);
  const bool parentheses = !options.test(CallArgOpt::NO_PARENTHESES);
  if (parentheses) out << '(';
  bool first = true;
  for (auto& argument : arguments) {
    if (!first) out << ',';
    first = false;
    parser::Visitor::visitNode(argument);
  }
  if (parentheses) out << ')';
}

}  // namespace zorv::compiler
