#include <algorithm>
#include <unordered_map>
#include <utility>

#include "common/OrderMap.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/ConversionRules.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/types/Alternatives.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

using symbol_table::Symbol;
using Kind = ZorvType::Kind;
using ArgTypes = std::vector<ZorvType>;

// Results of the comparisons: the first operand is better, a tie, the second
// operand is better.
constexpr int FIRST_BETTER = 0;
constexpr int TIE = 1;
constexpr int SECOND_BETTER = 2;

struct OverloadCandidate {
  std::shared_ptr<Symbol> symbol;
  ZorvType type;  // the function type, as the caller's callback left it
};
// The passes narrow the owned list of all candidates down through pointers into it.
using CandidateList = std::vector<const OverloadCandidate*>;

// Ranks the kinds of two differing parameter types; the lower rank is the more
// specific kind. Optional types never get here.
uint32_t kindRank(Kind kind) {
  static const std::unordered_map<Kind, uint32_t> ranking = common::vectorToOrderMap(
      std::vector<Kind>{Kind::BASE, Kind::ENUM, Kind::STRUCT, Kind::GENERIC_PARAMETER, Kind::ARRAY, Kind::CALLABLE,
                        Kind::MIXED_ARRAY, Kind::EMPTY_ARRAY, Kind::EMPTY_DICT, Kind::MIXED_DICT, Kind::LABEL,
                        Kind::MODULE, Kind::OVERLOAD, Kind::AMBIGUOUS_INTEGRAL, Kind::NONE, Kind::ERROR});
  auto found = ranking.find(kind);
  return found == ranking.end() ? static_cast<uint32_t>(ranking.size()) + 1 : found->second;
}

// The parameter types of a function type for the argument count, read in place
// or built for the count; none when it has none.
struct ParamTypes {
  ParamTypes(const ZorvType& function, size_t argCount)
      : list(function.paramTypesFor(static_cast<int>(argCount), &built)) {}
  ParamTypes(const ParamTypes&) = delete;
  ParamTypes& operator=(const ParamTypes&) = delete;

  ZorvType::TypeListPtr built;
  const ZorvType::TypeList* list;
};

size_t countOf(const ParamTypes& params) { return params.list != nullptr ? params.list->size() : 0; }

bool fitsArity(const OverloadCandidate& candidate, size_t argCount) {
  return candidate.type.getKind() == Kind::CALLABLE && candidate.type.matchArity(static_cast<uint32_t>(argCount));
}

// Whether there is a parameter for each argument and each argument fits its parameter.
template <class Accepts>
bool fitsAll(const ParamTypes& params, const ArgTypes& args, const Accepts& accepts) {
  if (countOf(params) != args.size()) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!accepts(args[i], (*params.list)[i])) return false;
  }
  return true;
}

class OverloadChooserImpl final : public IOverloadChooser {
 public:
  explicit OverloadChooserImpl(const CastChecker& castChecker) : castChecker(castChecker) {}

  Result chooseFunctionOverloads(ArgTypes* argTypes, const Candidates& candidates,
                                 const Callback& callback) const override {
    return chooseOverloads(argTypes, candidates, callback);
  }
  Result chooseConstructorOverloads(ArgTypes* argTypes, const Candidates& candidates,
                                    const Callback& callback) const override {
    return chooseOverloads(argTypes, candidates, callback);
  }
  std::shared_ptr<Symbol> getSetter(const std::shared_ptr<Symbol>& symbol) const override {
    return findPropertyAccessor(symbol, 1);
  }
  std::shared_ptr<Symbol> getGetter(const std::shared_ptr<Symbol>& symbol) const override {
    return findPropertyAccessor(symbol, 0);
  }

 private:
  Result chooseOverloads(ArgTypes* argTypes, const Candidates& candidates, const Callback& callback) const;
  // Ends a pass that kept candidates: the most specific of them, narrowing the
  // arguments when one is left.
  SymbolList finishPass(const CandidateList& kept, ArgTypes& args) const;
  CandidateList keepMostSpecific(const CandidateList& list, const ArgTypes& args) const;
  int compareCandidates(const OverloadCandidate& c, const OverloadCandidate& s, const ArgTypes& args) const;
  int compareParamTypes(const ZorvType& a, const ZorvType& b, const ZorvType& arg) const;
  // The answer when one candidate has a fitting arity.
  SymbolList chooseOnly(const OverloadCandidate& only, ArgTypes& args) const;
  // The passes' tests of an argument against a parameter type.
  static bool isExactFit(const ZorvType& arg, const ZorvType& param) {
    return arg == param || (arg.getKind() == Kind::AMBIGUOUS_INTEGRAL && arg.hasTypeAsMultiChoice(param));
  }
  bool isImplicitFit(const ZorvType& arg, const ZorvType& param) const { return castChecker.isImplicit(arg, param); }
  // Narrows each multi-choice argument that has its parameter type as an alternative.
  static void narrowMultiChoiceArgs(const ParamTypes& params, ArgTypes& args);
  static std::shared_ptr<Symbol> findPropertyAccessor(const std::shared_ptr<Symbol>& symbol, size_t paramCount);

  const CastChecker& castChecker;
};

IOverloadChooser::Result OverloadChooserImpl::chooseOverloads(ArgTypes* argTypes, const Candidates& candidates,
                                                              const Callback& callback) const {
  if (candidates.empty()) return {};
  ArgTypes noArgs;
  ArgTypes& args = argTypes ? *argTypes : noArgs;

  const size_t argCount = args.size();
  std::vector<OverloadCandidate> all;
  all.reserve(candidates.size());
  for (const std::shared_ptr<Symbol>& symbol : candidates) {
    ZorvType type = TypeCreator::createFromSymbol(symbol);
    if (type.getKind() != Kind::CALLABLE) return {};
    all.push_back({symbol, std::move(type)});
  }

  // The callback keeps the arity, so only the candidates that fit are adjusted.
  CandidateList fitting;
  for (OverloadCandidate& candidate : all) {
    if (!fitsArity(candidate, argCount)) continue;
    if (callback) {
      callback(&candidate.type, candidate.symbol.get());
      if (!fitsArity(candidate, argCount)) continue;
    }
    fitting.push_back(&candidate);
  }

  if (fitting.size() == 1) return chooseOnly(*fitting.front(), args);

  auto pass = [&](auto&& accepts) {
    CandidateList kept;
    for (const OverloadCandidate* candidate : fitting) {
      if (fitsAll(ParamTypes(candidate->type, argCount), args, accepts)) kept.push_back(candidate);
    }
    return kept;
  };

  CandidateList exact = pass(isExactFit);
  if (!exact.empty()) return finishPass(exact, args);

  CandidateList implicit =
      pass([this](const ZorvType& arg, const ZorvType& param) { return isImplicitFit(arg, param); });
  if (!implicit.empty()) return finishPass(implicit, args);

  return SymbolList{fitting.empty() ? all.front().symbol : fitting.front()->symbol};
}

// Each pass keeps this candidate or nothing, and the most specific of one candidate
// is itself, so the answer is the candidate whichever pass accepts it, or none does.
// A pass that accepts it narrows the multi-choice arguments: only then are the
// passes run, on this one candidate.
IOverloadChooser::SymbolList OverloadChooserImpl::chooseOnly(const OverloadCandidate& only, ArgTypes& args) const {
  const bool multiChoice = std::any_of(args.begin(), args.end(),
                                       [](const ZorvType& arg) { return arg.getKind() == Kind::AMBIGUOUS_INTEGRAL; });
  if (multiChoice) {
    const ParamTypes params(only.type, args.size());
    const auto implicit = [this](const ZorvType& arg, const ZorvType& param) { return isImplicitFit(arg, param); };
    if (fitsAll(params, args, isExactFit) || fitsAll(params, args, implicit)) narrowMultiChoiceArgs(params, args);
  }
  return SymbolList{only.symbol};
}

IOverloadChooser::SymbolList OverloadChooserImpl::finishPass(const CandidateList& kept, ArgTypes& args) const {
  const CandidateList best = keepMostSpecific(kept, args);
  if (best.size() == 1) narrowMultiChoiceArgs(ParamTypes(best.front()->type, args.size()), args);
  SymbolList symbols;
  symbols.reserve(best.size());
  for (const OverloadCandidate* candidate : best) symbols.push_back(candidate->symbol);
  return symbols;
}

CandidateList OverloadChooserImpl::keepMostSpecific(const CandidateList& list, const ArgTypes& args) const {
  CandidateList survivors;
  for (const OverloadCandidate* c : list) {
    size_t n = survivors.size();
    bool beaten = false;
    for (size_t j = 0; j < n;) {
      switch (compareCandidates(*c, *survivors[j], args)) {
        case FIRST_BETTER:
          // Move the beaten survivor behind the live ones; position j is
          // compared again with the survivor moved there.
          std::swap(survivors[j], survivors[n - 1]);
          --n;
          break;
        case SECOND_BETTER:
          beaten = true;
          ++j;
          break;
        default:
          ++j;
          break;
      }
    }
    survivors.resize(n);
    if (!beaten) survivors.push_back(c);
  }
  return survivors;
}

int OverloadChooserImpl::compareCandidates(const OverloadCandidate& c, const OverloadCandidate& s,
                                           const ArgTypes& args) const {
  const size_t argCount = args.size();
  const ParamTypes p(c.type, argCount);
  const ParamTypes q(s.type, argCount);
  if (countOf(p) != argCount || countOf(q) != argCount) return TIE;
  for (size_t i = 0; i < argCount; ++i) {
    const int result = compareParamTypes((*p.list)[i], (*q.list)[i], args[i]);
    if (result != TIE) return result;
  }
  const bool cVariadic = c.type.hasVariadicParam();
  const bool sVariadic = s.type.hasVariadicParam();
  if (!cVariadic && sVariadic) return FIRST_BETTER;
  if (cVariadic && !sVariadic) return SECOND_BETTER;
  return TIE;
}

int OverloadChooserImpl::compareParamTypes(const ZorvType& a, const ZorvType& b, const ZorvType& arg) const {
  if (a == b) return TIE;

  const bool aOptional = a.getKind() == Kind::OPTIONAL;
  const bool bOptional = b.getKind() == Kind::OPTIONAL;
  if (aOptional && bOptional) return compareParamTypes(a.getOptionalBaseType(), b.getOptionalBaseType(), arg);
  if (aOptional) return SECOND_BETTER;
  if (bOptional) return FIRST_BETTER;

  if (arg.getKind() == Kind::AMBIGUOUS_INTEGRAL) {
    // The parameter type that comes first among the alternatives wins.
    const bool hasA = arg.hasTypeAsMultiChoice(a);
    const bool hasB = arg.hasTypeAsMultiChoice(b);
    if (hasA && !hasB) return FIRST_BETTER;
    if (hasB && !hasA) return SECOND_BETTER;
    int earlier = TIE;
    if (hasA && hasB) {
      const int order = arg.getAlternatives()->compareOrder(a, b);
      if (order != 0) earlier = order < 0 ? FIRST_BETTER : SECOND_BETTER;
    }
    if (hasA && hasB && earlier == TIE) {
      arg.anyAlternative([&](const ZorvType& alternative) {
        if (alternative == a) earlier = FIRST_BETTER;
        if (alternative == b) earlier = SECOND_BETTER;
        return earlier != TIE;
      });
    }
    if (earlier != TIE) return earlier;
  } else if (arg == a) {
    return FIRST_BETTER;
  } else if (arg == b) {
    return SECOND_BETTER;
  }

  if (a.isExternal()) return SECOND_BETTER;
  if (b.isExternal()) return FIRST_BETTER;
  if (a.isExternalFunc()) return SECOND_BETTER;
  if (b.isExternalFunc()) return FIRST_BETTER;

  if (a.getKind() != b.getKind()) return kindRank(a.getKind()) < kindRank(b.getKind()) ? FIRST_BETTER : SECOND_BETTER;

  if (a.isPrimitive() && b.isPrimitive()) {
    // void and null have no cast rank: they tie with every other primitive.
    const TypeRankMap& ranks = primitiveTypesCastOrder();
    auto rankA = ranks.find(a);
    auto rankB = ranks.find(b);
    if (rankA == ranks.end() || rankB == ranks.end() || rankA->second == rankB->second) return TIE;
    return rankA->second < rankB->second ? FIRST_BETTER : SECOND_BETTER;
  }

  if (a.getKind() == Kind::STRUCT) {
    if (b.isBaseOf(a)) return FIRST_BETTER;
    if (a.isBaseOf(b)) return SECOND_BETTER;
  }
  return TIE;
}

void OverloadChooserImpl::narrowMultiChoiceArgs(const ParamTypes& params, ArgTypes& args) {
  const size_t count = std::min(countOf(params), args.size());
  for (size_t i = 0; i < count; ++i) {
    const ZorvType& param = (*params.list)[i];
    if (args[i].getKind() == Kind::AMBIGUOUS_INTEGRAL && args[i].hasTypeAsMultiChoice(param)) args[i] = param;
  }
}

std::shared_ptr<Symbol> OverloadChooserImpl::findPropertyAccessor(const std::shared_ptr<Symbol>& symbol,
                                                                  size_t paramCount) {
  auto qualifies = [paramCount](const std::shared_ptr<Symbol>& function) {
    if (!function || function->kind != Symbol::Kind::TYPED || function->node == nullptr) return false;
    auto* declaration = parser::dyn_cast<parser::FunctionDeclaration>(function->node);
    return declaration != nullptr && declaration->params.size() == paramCount;
  };
  if (!symbol) return nullptr;
  if (symbol->kind == Symbol::Kind::OVERLOAD) {
    for (const std::shared_ptr<Symbol>& function : symbol->getAllOverloadedFuncs()) {
      if (qualifies(function)) return function;
    }
    return nullptr;
  }
  return qualifies(symbol) ? symbol : nullptr;
}

}  // namespace

IOverloadChooser::~IOverloadChooser() = default;

std::unique_ptr<IOverloadChooser> IOverloadChooser::create(const GlobalSymbolFinder&, const WrapperManager&,
                                                           const CastChecker& castChecker) {
  return std::make_unique<OverloadChooserImpl>(castChecker);
}

}  // namespace zorv::compiler
