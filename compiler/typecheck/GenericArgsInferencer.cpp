// Infers the generic arguments of a call of a generic function: each argument
// type is walked against its parameter type, and every unmapped generic
// parameter met on the parameter side is bound to what stands opposite it.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/casts/CastChecker.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typecheck/IGenericArgsInferencer.h"
#include "compiler/types/DoubleTypeVisitor.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using symbol_table::Symbol;
using Kind = ZorvType::Kind;

namespace {

struct InferenceContext {
  ErrorLog& log;
  parser::CallExpression* call;
  std::shared_ptr<Symbol> function;
};

// The call's location, then the called function's declaration.
ErrorLog::Locations inferenceLocations(const InferenceContext& context) {
  const auto* declaration = static_cast<const parser::Node*>(context.function->node);
  return {context.call->getLoc(),
          declaration != nullptr ? declaration->getLoc() : parser::SourceLocation::FAKE_LOCATION};
}

// The types that two sides at a nested position can both be, without any
// conversion. The alternatives of a multi-choice side come out in reverse order.
ZorvType exactUnion(const ZorvType& a, const ZorvType& b) {
  if (a.getKind() == Kind::AMBIGUOUS_INTEGRAL) {
    // Against a single type, that type when it is an alternative.
    if (b.getKind() != Kind::AMBIGUOUS_INTEGRAL) return a.hasTypeAsMultiChoice(b) ? b : Types::ERROR();
    // Each alternative of a is tried alone against the whole of b. With a = {A, B} and b = {B, C},
    // A is no alternative of b and drops out, B comes back as B, and only B is kept.
    ZorvType::MultiChoiceSet kept;
    a.anyAlternative([&](const ZorvType& alternative) {
      ZorvType r = exactUnion(alternative, b);
      if (r.getKind() != Kind::NONE && r.getKind() != Kind::ERROR) kept.insert_front(std::move(r));
      return false;
    });
    if (kept.empty()) return Types::ERROR();
    return TypeCreator::createMultiChoice(std::move(kept));
  }
  // The swap puts the multi-choice side on the left. It cannot recurse forever, since the new
  // right side is a single type and the first branch then returns at once.
  if (b.getKind() == Kind::AMBIGUOUS_INTEGRAL) return exactUnion(b, a);
  return a == b ? a : Types::ERROR();
}

// One instance serves all arguments of a call, so a parameter that occurs in several of them meets
// its earlier binding again. visitSame goes on into the children of a pair, and visitDifferent
// does the binding.
class TypeVisitor : DoubleTypeVisitor {
 public:
  // nested tells that the type came from inside another type, where no conversion can help; an
  // ERROR type marks a parameter whose arguments already clashed.
  struct Binding {
    ZorvType type;
    bool nested;
  };

  TypeVisitor(const CastChecker& castChecker, const InferenceContext& context)
      : DoubleTypeVisitor(Opts{Opt::KEEP_LEFT_MULTI_CHOICE}), castChecker(castChecker), context(context) {}

  // The argument type on the left, the parameter type on the right.
  void walk(const ZorvType& argument, const ZorvType& parameter) { visitTypes(argument, parameter); }

  // Bound parameters in the order of their first binding.
  std::vector<ZorvType> order;
  std::unordered_map<ZorvType, Binding> bindings;

 protected:
  void visitSame(const ZorvType& left, const ZorvType& right) override {
    // Everything below this pair is nested, and the old value returns when the children are done.
    // For an argument Box<A> against Box<T>, T is met with nested true, while the next argument
    // starts at false again.
    const bool saved = nested;
    nested = true;
    struct Restore {
      bool& flag;
      bool value;
      ~Restore() { flag = value; }
    } restore{nested, saved};
    visitTypesChildren(left, right);
  }

  void visitDifferent(const ZorvType& argument, const ZorvType& parameter) override {
    if (!parameter.isUnmappedFuncGenericParam()) return;
    auto found = bindings.find(parameter);
    if (found == bindings.end()) {
      bindings.emplace(parameter, Binding{argument, nested});
      order.push_back(parameter);
      return;
    }
    Binding& binding = found->second;
    // A clash is reported once per parameter; later arguments leave the ERROR binding alone.
    if (binding.type.getKind() == Kind::ERROR) return;
    // At the top level two arguments may meet in a common type, but types found inside other types
    // must fit exactly. For f(a: T, b: T) the cast checker is asked for a common type, while
    // Box<A> and Box<B> against two Box<T>, with A and B single types, fail unless A equals B.
    const ZorvType candidate = nested || binding.nested ? exactUnion(binding.type, argument)
                                                        : castChecker.getCommonTypeOf(binding.type, argument);
    if (candidate.getKind() == Kind::NONE || candidate.getKind() == Kind::ERROR) {
      context.log.error(ErrorCode::GenericArgumentsWithoutCommonType, inferenceLocations(context),
                        {{"genericParam", parameter.toString()},
                         {"funcFqn", context.function->fqn},
                         {"argumentVariant1", binding.type.toString()},
                         {"argumentVariant2", argument.toString()}});
      binding.type = Types::ERROR();
      return;
    }
    if (!(candidate == binding.type)) {
      binding.type = candidate;
      binding.nested = binding.nested || nested;
    }
  }

 private:
  const CastChecker& castChecker;
  const InferenceContext& context;
  bool nested = false;
};

class GenericArgsInferencerImpl final : public IGenericArgsInferencer {
 public:
  GenericArgsInferencerImpl(const ITypeUtils& typeUtils, const CastChecker& castChecker)
      : typeUtils(typeUtils), castChecker(castChecker) {}

  void inferGenericArgs(ZorvType& calleeType, parser::CallExpression* call, const std::vector<ZorvType>& argTypes,
                        ErrorLog& log) override {
    // Each early return leaves calleeType untouched and logs nothing, for instance when the callee
    // is a function value and not a declared function.
    if (calleeType.getKind() != Kind::CALLABLE || call == nullptr || !call->callee) return;
    std::shared_ptr<Symbol> function = global_annotation::getSymbolOfDecl(call->callee.get());
    if (!function || function->node == nullptr || !parser::isa<parser::FunctionDeclaration>(function->node)) return;
    if (!calleeType.hasGenericArgs() || !astutils::symbols::hasGenericParams(function.get())) return;
    bool anyUnmapped = false;
    for (const GenericArgType& arg : *calleeType.getGenericArgs()) anyUnmapped |= arg.type.isUnmappedFuncGenericParam();
    if (!anyUnmapped) return;

    const InferenceContext context{log, call, function};
    TypeVisitor visitor(castChecker, context);
    // built can own the list that params points to, so it must stay alive through the walk.
    // calleeType is not reassigned until after the loop for the same reason.
    ZorvType::TypeListPtr built;
    const ZorvType::TypeList* params = calleeType.paramTypesFor(static_cast<int>(argTypes.size()), &built);
    if (params && params->size() == argTypes.size()) {
      for (size_t i = 0; i < argTypes.size(); ++i) visitor.walk(argTypes[i], (*params)[i]);
    }

    auto map = std::make_shared<GenericArgsMap>();
    map->reserve(visitor.order.size());
    for (const ZorvType& parameter : visitor.order) {
      // A clashed parameter is mapped to ERROR rather than left out, so that it no longer counts
      // as unmapped and gets no second report.
      const ZorvType& bound = visitor.bindings.at(parameter).type;
      map->emplace(parameter,
                   GenericArgType(bound.getKind() == Kind::ERROR ? Types::ERROR() : bound.reduceToSingleType(),
                                  parser::VarianceKind::NONE));
    }
    calleeType = typeUtils.substituteGenericParamsByMap(calleeType, map);

    if (calleeType.getKind() == Kind::NONE || calleeType.getKind() == Kind::ERROR) return;
    if (!calleeType.hasGenericArgs()) return;
    // A parameter that no argument mentions is still unmapped here. For f<T, U>(x: T): U only T
    // gets a binding, so U is reported.
    for (const GenericArgType& arg : *calleeType.getGenericArgs()) {
      if (!arg.type.isUnmappedFuncGenericParam()) continue;
      log.error(ErrorCode::GenericArgumentNotInferred, inferenceLocations(context),
                {{"genericParam", arg.type.toString()}, {"funcFqn", function->fqn}});
    }
  }

 private:
  const ITypeUtils& typeUtils;
  const CastChecker& castChecker;
};

}  // namespace

// typeUtils and castChecker are kept by reference and must outlive the inferencer; the symbol
// finder is not used.
std::unique_ptr<IGenericArgsInferencer> IGenericArgsInferencer::create(const GlobalSymbolFinder& /*finder*/,
                                                                       const ITypeUtils& typeUtils,
                                                                       const CastChecker& castChecker) {
  return std::make_unique<GenericArgsInferencerImpl>(typeUtils, castChecker);
}

}  // namespace zorv::compiler
