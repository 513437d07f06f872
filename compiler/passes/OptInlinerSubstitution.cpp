// Inlining a call by textual substitution: the function's returned expression is
// copied, its parameters replaced by the call's arguments and `this` by the
// call's receiver. No temporaries are made, so an argument is evaluated once per
// use of its parameter.

#include <type_traits>

#include "common/InternalError.h"
#include "common/TypeNames.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/passes/OptInlinerImpl.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::inliner {

using parser::CallExpression;
using parser::dyn_cast;
using parser::Expression;
using parser::FunctionDeclaration;
using parser::MemberExpression;

namespace {

// The expression the body's last statement produces: a returned value or an
// expression statement's expression; else null.
Expression* returnedExpression(FunctionDeclaration* function) {
  if (function->body == nullptr || function->body->body.empty()) return nullptr;
  parser::Statement* last = function->body->body.back().get();
  if (auto* ret = dyn_cast<parser::ReturnStatement>(last)) return ret->argument.get();
  if (auto* statement = dyn_cast<parser::ExpressionStatement>(last)) return statement->expression.get();
  return nullptr;
}

bool isInside(const parser::Node* node, const parser::Node* root) {
  for (const parser::Node* p = node; p != nullptr; p = p->parent) {
    if (p == root) return true;
  }
  return false;
}

// Finds in a returned expression references to variables that the function's
// body declares outside it (a copy would name them where they do not exist), and
// calls that a same-class method converter may rewrite.
class _ReturnedExpressionScan final : public parser::SkipTypeAnnotations<parser::VisitorVisitChildrenByDefault> {
 public:
  _ReturnedExpressionScan(const parser::Node* body, const Expression* returned, const NodeModifiersManager& modifiers,
                          const symbol_table::Struct* ownerClass)
      : body(body), returned(returned), modifiers(modifiers), ownerClass(ownerClass) {}

  using SkipTypeAnnotations<parser::VisitorVisitChildrenByDefault>::visit;
  void visit(parser::Identifier* node) override {
    if (!node->isReference() || refersToBodyLocals) return;
    const parser::Node* declaration = tree_steps::nodeOf(global_annotation::getSymbolOfDecl(node).get());
    if (declaration != nullptr && isInside(declaration, body) && !isInside(declaration, returned)) {
      refersToBodyLocals = true;
    }
  }
  void visit(CallExpression* node) override {
    visitChildren(node);
    if (callsOwnMethod || ownerClass == nullptr) return;
    FunctionDeclaration* function = calledFunction(node->callee.get());
    if (function == nullptr || !global_annotation::hasStructSymbol(function)) return;
    const auto* owner = global_annotation::getStructSymbol(function);
    if (owner == nullptr || owner->get() != ownerClass) return;
    if (modifiers.fromNode(function).modifiers.test(parser::Modifiers::STATIC)) return;
    auto* member = dyn_cast<MemberExpression>(node->callee.get());
    callsOwnMethod = member != nullptr ? dyn_cast<parser::ThisExpression>(member->object.get()) != nullptr
                                       : dyn_cast<parser::Identifier>(node->callee.get()) != nullptr;
  }
  void visit(parser::ThisExpression* /*node*/) override { ++thisLeaves; }
  void visit(parser::SuperExpression* /*node*/) override { ++thisLeaves; }
  void visit(MemberExpression* node) override {
    if (dyn_cast<parser::ThisExpression>(node->object.get()) != nullptr) {
      const SymbolPtr& field = global_annotation::getSymbolOfDecl(static_cast<const Expression*>(node));
      if (!field || (!fieldReads.empty() && field != readField)) {
        mixedFields = true;
      } else {
        readField = field;
        fieldReads.push_back(node);
      }
    }
    visitChildren(node);
  }

  // The field reads through `this` when they are all of `this` there is and all
  // read one field; else empty.
  std::vector<const MemberExpression*> thisFieldReads() && {
    if (mixedFields || fieldReads.size() != thisLeaves) return {};
    return std::move(fieldReads);
  }

  bool refersToBodyLocals = false;
  bool callsOwnMethod = false;

 private:
  size_t thisLeaves = 0;
  std::vector<const MemberExpression*> fieldReads;
  SymbolPtr readField;
  bool mixedFields = false;
  const parser::Node* body;
  const Expression* returned;
  const NodeModifiersManager& modifiers;
  const symbol_table::Struct* ownerClass;
};

SymbolPtr paramSymbol(FunctionDeclaration* function, size_t index) {
  return astutils::node_symbols::getSymbolOfNode(function->params.at(index).get());
}

// Binds the call's arguments to the function's parameters, moving them out of
// the call; with `gathers`, the arguments of the variadic parameter are gathered
// into one array literal. The attempt that decided the call is replaced has found
// that the arguments cover the parameters.
void bindArguments(CallExpression* call, FunctionDeclaration* function, const ZorvType& functionType, bool gathers,
                   AstNodeCreator& nodeCreator, SubstitutionMap& map) {
  auto& arguments = call->arguments;
  const size_t params = function->params.size();
  if (!gathers) {
    for (size_t i = 0; i < params; ++i) map[paramSymbol(function, i)].expression = std::move(arguments[i]);
    return;
  }
  const auto index = static_cast<size_t>(functionType.getVariadicParamIndx());
  const auto declared = functionType.getParamTypes(-1);
  const size_t trailing = params - index - 1;
  const size_t gathered = arguments.size() - (params - 1);
  for (size_t i = 0; i < index; ++i) map[paramSymbol(function, i)].expression = std::move(arguments[i]);
  std::vector<std::unique_ptr<Expression>> elements;
  elements.reserve(gathered);
  for (size_t i = 0; i < gathered; ++i) elements.push_back(std::move(arguments[index + i]));
  const ZorvType arrayType = TypeCreator::createArrayType(declared->at(index), 1, parser::VarianceKind::NONE);
  map[paramSymbol(function, index)].expression =
      nodeCreator.createArrayExpr(std::move(elements), arrayType, call->scope.lock());
  for (size_t i = 0; i < trailing; ++i) {
    map[paramSymbol(function, index + 1 + i)].expression = std::move(arguments[index + gathered + i]);
  }
}

// Whether the receiver of the call, which takes the place of `this`, is of a class type.
bool hasClassReceiver(const CallExpression* call) {
  const auto* member = dyn_cast<MemberExpression>(call->callee.get());
  return member != nullptr && member->object != nullptr &&
         global_annotation::getZorvType(member->object.get()).getKind() == ZorvType::Kind::STRUCT;
}

// The node that takes the place of the leaf under the parent: the substitute's
// expression on its first use, a copy of it as placed on later uses, cast to the
// leaf's type when the types differ. Null when there is nothing to put there.
// A leaf of the returned expression itself (not of a copy) gives the record of
// its site's type question; a leaf of a copy gives none. The type of a cast put
// on the node is handed to `castTo` when one is given.
std::unique_ptr<Expression> substituteFor(const Expression* leaf, SiteAnswer* site, parser::Node* parent,
                                          Substitute& source, SubstitutedTypes& types, AstModifyHelper& modifyHelper,
                                          const ZorvType** castTo = nullptr) {
  const bool firstUse = source.expression != nullptr;
  std::unique_ptr<Expression> replacement;
  if (firstUse) {
    replacement = std::move(source.expression);
  } else {
    if (source.placed == nullptr) return nullptr;
    replacement.reset(static_cast<Expression*>(source.placed->clone().release()));
  }
  // Both types are read in place: the replacement's stays as it is until it is wrapped,
  // and a substituted one is an entry of the table, which stays in place.
  const ZorvType& newType = global_annotation::getZorvType(replacement.get());
  const ZorvType* oldType = &global_annotation::getZorvType(leaf);
  if (oldType->isGeneric() || oldType->hasGenericArgs() || oldType->getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
    oldType = site != nullptr ? &types.substitute(*site, *oldType, newType) : &types.substitute(*oldType, newType);
  }
  replacement->parent = parent;
  if (firstUse) source.placed = replacement.get();
  // An untyped node expects no particular type.
  if (newType != *oldType && oldType->getKind() != ZorvType::Kind::NONE) {
    if (castTo != nullptr) *castTo = oldType;
    std::unique_ptr<Expression> wrapped = modifyHelper.wrapByUnsafeCast(std::move(replacement), *oldType);
    wrapped->parent = parent;
    return wrapped;
  }
  return replacement;
}

// The child fields of a node kind as the substituting copy treats them: expression
// slots are copied one by one, type annotations (never changed in a copy) with
// the node; a kind with any other child is not copied this way.
template <class T>
constexpr bool isExpressionSlot =
    std::is_same_v<T, std::unique_ptr<Expression>> || std::is_same_v<T, std::vector<std::unique_ptr<Expression>>>;
template <class T>
struct IsTypeField : std::false_type {};
template <class U>
struct IsTypeField<std::unique_ptr<U>> : std::is_base_of<parser::Type, U> {};
template <class U>
struct IsTypeField<std::vector<std::unique_ptr<U>>> : std::is_base_of<parser::Type, U> {};
template <class T>
constexpr bool isCopyableField = isExpressionSlot<T> || IsTypeField<T>::value;

struct NoField {};

class _SubstitutingCopier;

// Moves an expression field out of the node (so that the node's own copy leaves
// it empty) and back.
template <class T>
auto detachField(T& field) {
  if constexpr (isExpressionSlot<T>) {
    T held = std::move(field);
    field = T();
    return held;
  } else {
    return NoField{};
  }
}
template <class T, class H>
void restoreField(T& field, H& held) {
  if constexpr (isExpressionSlot<T>) field = std::move(held);
}

#define ZORV_INLINER_FIELD_COPYABLE(field) &&isCopyableField<decltype(Kind::field)>
#define ZORV_INLINER_FIELD_CHECK(field) &&copier.copyableChildren(node->field)
#define ZORV_INLINER_FIELD_DETACH(field) auto held_##field = detachField(node->field);
#define ZORV_INLINER_FIELD_RESTORE(field) restoreField(node->field, held_##field);
#define ZORV_INLINER_FIELD_COPY(field) copier.copyChildren(node->field, copy->field, copy.get());
// Expands M(K, WALKED) for the kinds of the Expression family only.
#define ZORV_INLINER_FAMILY_Expression(M, K, WALKED) M(K, WALKED)
#define ZORV_INLINER_FAMILY_Literal(M, K, WALKED) M(K, WALKED)
#define ZORV_INLINER_FAMILY_Node(M, K, WALKED)
#define ZORV_INLINER_FAMILY_Statement(M, K, WALKED)
#define ZORV_INLINER_FAMILY_Declaration(M, K, WALKED)
#define ZORV_INLINER_FAMILY_Type(M, K, WALKED)
#define ZORV_INLINER_FAMILY_Parameter(M, K, WALKED)
#define ZORV_INLINER_IN_FAMILY_(FAMILY, M, K, WALKED) ZORV_INLINER_FAMILY_##FAMILY(M, K, WALKED)
#define ZORV_INLINER_IN_FAMILY(FAMILY, M, K, WALKED) ZORV_INLINER_IN_FAMILY_(FAMILY, M, K, WALKED)
#define ZORV_INLINER_EXPRESSION_KINDS(M, K, ID_, BASES, COPIED, LINKED, WALKED) \
  ZORV_INLINER_IN_FAMILY(ZORV_PP_FIRST_IN(BASES), M, K, WALKED)

#define ZORV_INLINER_KIND(K, WALKED)                                                                   \
  template <class Kind>                                                                                \
  struct SubstitutingCopy_##K {                                                                        \
    static constexpr bool copyable =                                                                   \
        std::is_base_of_v<Expression, Kind> ZORV_PP_FOR_EACH_IN(ZORV_INLINER_FIELD_COPYABLE, WALKED);  \
    template <class Copier>                                                                            \
    static bool check(Expression* expression, [[maybe_unused]] Copier& copier) {                       \
      if constexpr (copyable) {                                                                        \
        [[maybe_unused]] auto* node = static_cast<Kind*>(expression);                                  \
        return true ZORV_PP_FOR_EACH_IN(ZORV_INLINER_FIELD_CHECK, WALKED);                             \
      } else {                                                                                         \
        return false;                                                                                  \
      }                                                                                                \
    }                                                                                                  \
    template <class Copier>                                                                            \
    static std::unique_ptr<Expression> copy(Expression* expression, [[maybe_unused]] Copier& copier) { \
      if constexpr (copyable) {                                                                        \
        [[maybe_unused]] auto* node = static_cast<Kind*>(expression);                                  \
        ZORV_PP_FOR_EACH_IN(ZORV_INLINER_FIELD_DETACH, WALKED)                                         \
        auto copy = std::make_unique<Kind>(*node);                                                     \
        ZORV_PP_FOR_EACH_IN(ZORV_INLINER_FIELD_RESTORE, WALKED)                                        \
        ZORV_PP_FOR_EACH_IN(ZORV_INLINER_FIELD_COPY, WALKED)                                           \
        return copy;                                                                                   \
      } else {                                                                                         \
        return nullptr;                                                                                \
      }                                                                                                \
    }                                                                                                  \
  };
#define ZORV_INLINER_DEFINE(...) ZORV_INLINER_EXPRESSION_KINDS(ZORV_INLINER_KIND, __VA_ARGS__)
ZORV_AST_NODE_KINDS(ZORV_INLINER_DEFINE)
#undef ZORV_INLINER_DEFINE
#undef ZORV_INLINER_KIND
#undef ZORV_INLINER_FIELD_COPY
#undef ZORV_INLINER_FIELD_RESTORE
#undef ZORV_INLINER_FIELD_DETACH
#undef ZORV_INLINER_FIELD_CHECK
#undef ZORV_INLINER_FIELD_COPYABLE

// Works out the steps of the copies of a function's returned expression, and
// whether every node of it is of a kind copied this way.
class _CopyPlanner {
 public:
  _CopyPlanner(const FunctionDeclaration* function, std::vector<CopyStep>& steps) : function(function), steps(steps) {}

  bool copyable(Expression* expression) {
    if (expression == nullptr) return true;
    const size_t index = steps.size();
    steps.push_back(stepOf(expression));
    bool result = false;
    switch (expression->kindId) {
#define ZORV_INLINER_CASE(K, WALKED)                                    \
  case parser::K::ID:                                                   \
    result = SubstitutingCopy_##K<parser::K>::check(expression, *this); \
    break;
#define ZORV_INLINER_CASES(...) ZORV_INLINER_EXPRESSION_KINDS(ZORV_INLINER_CASE, __VA_ARGS__)
      ZORV_AST_NODE_KINDS(ZORV_INLINER_CASES)
#undef ZORV_INLINER_CASES
#undef ZORV_INLINER_CASE
      default:
        break;
    }
    CopyStep& step = steps[index];
    step.end = static_cast<uint32_t>(steps.size());
    step.changes = step.action != CopyStep::Action::COPY;
    step.holdsCall = step.call;
    // The children's steps, each of which sums up its own subtree.
    for (size_t child = index + 1; child < step.end; child = steps[child].end) {
      step.changes = step.changes || steps[child].changes;
      step.holdsCall = step.holdsCall || steps[child].holdsCall;
    }
    return result;
  }
  template <class T>
  bool copyableChildren(T& field) {
    if constexpr (std::is_same_v<T, std::unique_ptr<Expression>>) {
      return copyable(field.get());
    } else if constexpr (std::is_same_v<T, std::vector<std::unique_ptr<Expression>>>) {
      for (auto& element : field) {
        if (!copyable(element.get())) return false;
      }
      return true;
    } else {
      return true;
    }
  }

 private:
  // What the copy does at the node: the questions _SubstitutingCopier::copy would
  // ask of it, whose answers depend on the node alone.
  CopyStep stepOf(Expression* expression) const {
    CopyStep step;
    step.source = expression;
    step.call = parser::isa<CallExpression>(expression);
    if (auto* identifier = dyn_cast<parser::Identifier>(expression)) {
      if (identifier->isReference()) {
        const symbol_table::Symbol* symbol = global_annotation::getSymbolOfDecl(identifier).get();
        // The substitutions of a copy are the function's parameters: another
        // name never has one.
        if (isParameter(symbol)) {
          step.action = CopyStep::Action::PARAMETER;
          step.symbol = symbol;
          step.keyed = true;
        }
      }
    } else if (parser::isa<parser::ThisExpression>(expression) || parser::isa<parser::SuperExpression>(expression)) {
      step.action = CopyStep::Action::RECEIVER;
    } else if (auto* member = dyn_cast<MemberExpression>(expression);
               member != nullptr && dyn_cast<parser::ThisExpression>(member->object.get()) != nullptr) {
      step.action = CopyStep::Action::FIELD_READ;
      const symbol_table::Symbol* symbol =
          global_annotation::getSymbolOfDecl(static_cast<const Expression*>(member)).get();
      if (isParameter(symbol)) {
        step.symbol = symbol;
        step.keyed = true;
      }
    } else if (auto* call = dyn_cast<CallExpression>(expression->parent);
               call != nullptr && call->callee.get() == expression &&
               parser::isa<parser::GenericInstantiation>(expression) && annotation::isMarkAsUnsafeCast(call)) {
      step.action = CopyStep::Action::BARE_INSTANTIATION;
    }
    return step;
  }

  bool isParameter(const symbol_table::Symbol* symbol) const {
    for (size_t i = 0; i < function->params.size(); ++i) {
      if (astutils::node_symbols::getSymbolOfNode(function->params[i].get()).get() == symbol) return true;
    }
    return false;
  }

  const FunctionDeclaration* function;
  std::vector<CopyStep>& steps;
};

// Copies an expression, putting the substitutes in place of the parameters and
// of `this` as it goes, in the order and with the casts of a copy that an
// _IdReplacer walks: the replaced nodes are never copied.
class _SubstitutingCopier {
 public:
  // The steps are those of the expression to copy.
  _SubstitutingCopier(const std::vector<CopyStep>& steps, SubstitutedTypes& types, AstModifyHelper& modifyHelper,
                      SubstitutionMap& substitutions, std::unique_ptr<Expression> thisReplacement)
      : first(steps.data()),
        next(steps.data()),
        last(steps.data() + steps.size()),
        types(types),
        modifyHelper(modifyHelper),
        substitutions(substitutions),
        thisReplacement{std::move(thisReplacement)},
        hasThisReplacement(this->thisReplacement.expression != nullptr) {
    if (hasThisReplacement) thisType = global_annotation::getZorvType(this->thisReplacement.expression.get());
  }

  // The substituted copy of the expression, placed under the parent.
  std::unique_ptr<Expression> copy(Expression* expression, parser::Node* parent) {
    if (expression == nullptr) return nullptr;
    // The copy reads the nodes it is given; a step's node is only compared with
    // them, so steps that no longer fit the expression stop the copy here.
    if (next == last || next->source != expression) {
      common::internalError("Internal Error: the inliner's copy steps do not match the expression.");
    }
    const CopyStep& step = *next++;
    std::unique_ptr<Expression> result;
    if (!step.changes && (!step.holdsCall || !retypesCalls())) {
      // Nothing in the subtree changes in the copy.
      result.reset(static_cast<Expression*>(expression->clone().release()));
      next = first + step.end;
      result->parent = parent;
      return result;
    }
    switch (step.action) {
      case CopyStep::Action::PARAMETER:
        if (Substitute* found = substitutions.find(step.symbol)) result = substitute(step, parent, *found);
        break;
      case CopyStep::Action::RECEIVER:
        if (hasThisReplacement) result = substitute(step, parent, thisReplacement);
        break;
      case CopyStep::Action::FIELD_READ:
        if (fieldValue != nullptr) {
          // Each field read takes the receiver's value, with no cast: what the last
          // walk would leave of the read of a fresh construction.
          result = placeFieldValue();
          if (result == nullptr) result.reset(static_cast<Expression*>(expression->clone().release()));
          break;
        }
        // A field stands for the wrapped value only when read through `this`.
        if (Substitute* found = step.keyed ? substitutions.find(step.symbol) : nullptr) {
          result = substitute(step, parent, *found);
          if (result == nullptr) result.reset(static_cast<Expression*>(expression->clone().release()));
        }
        break;
      case CopyStep::Action::BARE_INSTANTIATION:
        result = copyBareInstantiation(static_cast<parser::GenericInstantiation*>(expression));
        break;
      case CopyStep::Action::COPY:
        break;
    }
    if (result == nullptr) result = copyNode(expression, step);
    // Not reached for a kind that the check turns away; a plain copy keeps the tree whole.
    if (result == nullptr) result.reset(static_cast<Expression*>(expression->clone().release()));
    // What stands in place of the node, or its plain copy, leaves the steps of its
    // subtree behind; a copy made node by node has taken them.
    next = first + step.end;
    result->parent = parent;
    return result;
  }

  // Makes every read of `this`'s field (all the uses of `this` there are) take the
  // value instead.
  void readFieldAs(Substitute& value) { fieldValue = &value; }
  // A receiver that is never built, all of whose uses read the field: its type, by
  // which the copied calls are typed as for a receiver given to the constructor.
  void receiverTypeIs(const ZorvType& type) {
    hasThisReplacement = true;
    thisType = type;
  }

  // Lists in `added` the member reads the copy makes node by node, whose objects may
  // differ from their sources', and the types of the casts it puts on substitutes:
  // what the copy holds beyond the nodes it takes over as they are.
  void noteAdded(CopyAdditions* added) { additions = added; }

  template <class T>
  void copyChildren(T& source, T& target, parser::Node* parent) {
    if constexpr (std::is_same_v<T, std::unique_ptr<Expression>>) {
      target = copy(source.get(), parent);
    } else if constexpr (std::is_same_v<T, std::vector<std::unique_ptr<Expression>>>) {
      target.reserve(source.size());
      for (auto& element : source) target.push_back(copy(element.get(), parent));
    }
  }

 private:
  std::unique_ptr<Expression> substitute(const CopyStep& step, parser::Node* parent, Substitute& source) {
    const ZorvType* castTo = nullptr;
    std::unique_ptr<Expression> result =
        substituteFor(step.source, &step.typeAnswer, parent, source, types, modifyHelper, &castTo);
    if (castTo != nullptr && additions != nullptr) additions->casts.push_back(castTo);
    return result;
  }

  // The instantiation with its callee copied and no type arguments: the node's own
  // parts (kind, location, scope, records) are copied, its arguments and variances
  // are left empty, and the source is only read.
  std::unique_ptr<Expression> copyBareInstantiation(const parser::GenericInstantiation* node) {
    auto copy = std::make_unique<parser::GenericInstantiation>();
    static_cast<parser::Node&>(*copy) = static_cast<const parser::Node&>(*node);
    copy->expression = this->copy(node->expression.get(), copy.get());
    return copy;
  }

  // Whether the copied calls take the receiver's generic arguments; asked at the
  // first call that needs the answer.
  bool retypesCalls() {
    if (!hasThisReplacement) return false;
    if (!builtThisGenericArgs) {
      hasThisGenericArgs = types.hasGenericArgs(thisType);
      builtThisGenericArgs = true;
    }
    return hasThisGenericArgs;
  }

  // The value itself at its first use, a copy of it as placed at later ones.
  std::unique_ptr<Expression> placeFieldValue() {
    if (fieldValue->expression != nullptr) {
      fieldValue->placed = fieldValue->expression.get();
      return std::move(fieldValue->expression);
    }
    if (fieldValue->placed == nullptr) return nullptr;
    return std::unique_ptr<Expression>(static_cast<Expression*>(fieldValue->placed->clone().release()));
  }

  std::unique_ptr<Expression> copyNode(Expression* expression, const CopyStep& step) {
    std::unique_ptr<Expression> result;
    switch (expression->kindId) {
#define ZORV_INLINER_CASE(K, WALKED)                                   \
  case parser::K::ID:                                                  \
    result = SubstitutingCopy_##K<parser::K>::copy(expression, *this); \
    break;
#define ZORV_INLINER_CASES(...) ZORV_INLINER_EXPRESSION_KINDS(ZORV_INLINER_CASE, __VA_ARGS__)
      ZORV_AST_NODE_KINDS(ZORV_INLINER_CASES)
#undef ZORV_INLINER_CASES
#undef ZORV_INLINER_CASE
      default:
        break;
    }
    if (step.call && retypesCalls()) {
      const ZorvType* type = global_annotation::getValidZorvType(result.get());
      if (type != nullptr)
        global_annotation::insertTypeIfDifferent(result.get(), types.substitute(step.typeAnswer, *type, thisType));
    }
    if (additions != nullptr && expression->kindId == MemberExpression::ID && result != nullptr) {
      additions->members.push_back(static_cast<MemberExpression*>(result.get()));
    }
    return result;
  }

  const CopyStep* first;
  const CopyStep* next;
  const CopyStep* last;
  SubstitutedTypes& types;
  AstModifyHelper& modifyHelper;
  SubstitutionMap& substitutions;
  Substitute thisReplacement;
  bool hasThisReplacement;
  ZorvType thisType;
  bool builtThisGenericArgs = false;
  bool hasThisGenericArgs = false;
  Substitute* fieldValue = nullptr;
  CopyAdditions* additions = nullptr;
};

}  // namespace

#undef ZORV_INLINER_EXPRESSION_KINDS
#undef ZORV_INLINER_IN_FAMILY
#undef ZORV_INLINER_IN_FAMILY_
#undef ZORV_INLINER_FAMILY_Parameter
#undef ZORV_INLINER_FAMILY_Type
#undef ZORV_INLINER_FAMILY_Declaration
#undef ZORV_INLINER_FAMILY_Statement
#undef ZORV_INLINER_FAMILY_Node
#undef ZORV_INLINER_FAMILY_Literal
#undef ZORV_INLINER_FAMILY_Expression

size_t SubstitutedTypes::KeyHash::of(const ZorvType& first, const ZorvType& second) noexcept {
  uint32_t seed = first.hashCode();
  common::hashCombine(&seed, second.hashCode());
  return seed;
}

const ZorvType& SubstitutedTypes::substitute(const ZorvType& leafType, const ZorvType& argumentType) {
  if (last != nullptr && last->first.first == leafType && last->first.second == argumentType) return last->second;
  auto found = known.find(KeyView{leafType, argumentType});
  if (found == known.end()) {
    std::unique_lock<std::mutex> hold = holdTypeUtils();
    ZorvType substituted =
        typeUtils.substituteGenericParamsByMap(leafType, typeUtils.buildGenericArgsMap(argumentType));
    if (hold.owns_lock()) hold.unlock();
    found = known.try_emplace(Key(leafType, argumentType), std::move(substituted)).first;
  }
  // Entries stay in place while the table grows.
  last = &*found;
  return found->second;
}

const ZorvType& SubstitutedTypes::substitute(const parser::Node* site, const ZorvType& leafType,
                                             const ZorvType& argumentType) {
  return substitute(bySite.emplace(site, SiteAnswer{}), leafType, argumentType);
}

const ZorvType& SubstitutedTypes::substitute(SiteAnswer& site, const ZorvType& leafType, const ZorvType& argumentType) {
  if (site.answer != nullptr && site.leaf == leafType && site.argument == argumentType) return *site.answer;
  const ZorvType& answer = substitute(leafType, argumentType);
  site = SiteAnswer{leafType, argumentType, &answer};
  return answer;
}

_CallInlineVisitor::ReturnedFacts& _CallInlineVisitor::returnedFacts(FunctionDeclaration* function,
                                                                     Expression* returned) {
  if (ReturnedFacts* known = returnedFactsOf.find(function);
      known != nullptr && known->body == function->body.get() && known->returned == returned) {
    return *known;
  }
  const auto* owner = global_annotation::getStructSymbol(function);
  const symbol_table::Struct* ownerClass =
      owner != nullptr && *owner && (*owner)->kind == symbol_table::Symbol::Kind::CLASS ? owner->get() : nullptr;
  // A task copies from a clone of its own; what the expression names is judged on
  // the expression itself, which the clone's nodes refer to in the same way.
  std::unique_ptr<Expression> clone;
  if (shared != nullptr) {
    clone.reset(static_cast<Expression*>(returned->clone().release()));
    clone->parent = returned->parent;
  }
  Expression* source = clone != nullptr ? clone.get() : returned;
  _ReturnedExpressionScan scan(function->body.get(), returned, modifiers, ownerClass);
  scan.visitNode(source);
  std::vector<CopyStep> steps;
  const bool copyable = _CopyPlanner(function, steps).copyable(source);
  if (!copyable) steps = {};
  bool copiesNeedLastWalk = false;
  for (const CopyStep& step : steps) {
    if (lastWalkMayChange(step.source)) {
      copiesNeedLastWalk = true;
      break;
    }
  }
  ReturnedFacts& stored = returnedFactsOf.emplace(function, ReturnedFacts{});
  stored = ReturnedFacts{};
  stored.body = function->body.get();
  stored.returned = returned;
  stored.copySource = source;
  stored.privateClone = std::move(clone);
  stored.refersToBodyLocals = scan.refersToBodyLocals;
  stored.callsOwnMethod = scan.callsOwnMethod;
  stored.copyableInOneWalk = copyable;
  stored.copiesNeedLastWalk = copiesNeedLastWalk;
  stored.thisFieldReads = std::move(scan).thisFieldReads();
  stored.copySteps = std::move(steps);
  return stored;
}

std::unique_ptr<Expression> _CallInlineVisitor::takeWrappedValue(ReturnedFacts& facts,
                                                                 const FunctionDeclaration* function,
                                                                 Expression* receiver) {
  auto* construction = dyn_cast<parser::NewExpression>(receiver);
  if (facts.thisFieldReads.empty() || construction == nullptr) return nullptr;
  const size_t index = constructedFieldRead(facts.thisFieldReads.front(), construction);
  if (index == kNoFieldRead || construction->arguments[index] == nullptr) return nullptr;
  if (!readsValueInPlace(facts, function, construction->arguments[index].get(),
                         global_annotation::getZorvType(construction))) {
    return nullptr;
  }
  return std::move(construction->arguments[index]);
}

bool _CallInlineVisitor::readsValueInPlace(ReturnedFacts& facts, const FunctionDeclaration* function, Expression* value,
                                           const ZorvType& receiverType) {
  // The last walk turns a dictionary construction into its backing object first.
  if (dictionaryClass != nullptr && receiverType.getKind() == ZorvType::Kind::STRUCT &&
      receiverType.getStructSymbol().get() == dictionaryClass) {
    return false;
  }
  // Until the last walk, the walk goes on past a read inside the copy as it
  // would past the value: it looks only at the copy's result, or, for a method
  // that forwards to its twin, at the forwarding call. A value that could
  // itself be a receiver seen through is left to the last walk.
  if (facts.thisFieldReads.front() == facts.copySource || transformation_annotation::isMarkAsPureAlias(function) ||
      global_annotation::getZorvType(value).getKind() == ZorvType::Kind::STRUCT ||
      dyn_cast<parser::NewExpression>(skipTransparentWrappers(value)) != nullptr) {
    return false;
  }
  return readsMatchReceiver(facts, receiverType);
}

bool _CallInlineVisitor::readsMatchReceiver(ReturnedFacts& facts, const ZorvType& receiverType) {
  if (facts.readsTested && facts.readsTestedType == receiverType) return facts.readsMatchType;
  bool match = true;
  for (const MemberExpression* read : facts.thisFieldReads) {
    // A cast put on the receiver would keep the construction.
    const Expression* leaf = read->object.get();
    ZorvType leafType = global_annotation::getZorvType(leaf);
    if (leafType.isGeneric() || leafType.hasGenericArgs() || leafType.getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
      leafType = substitutedTypes.substitute(leaf, leafType, receiverType);
    }
    if (leafType != receiverType && leafType.getKind() != ZorvType::Kind::NONE) {
      match = false;
      break;
    }
  }
  facts.readsTested = true;
  facts.readsTestedType = receiverType;
  facts.readsMatchType = match;
  return match;
}

_CallInlineVisitor::InlineAttempt _CallInlineVisitor::inlineAttemptOf(const ReturnedFacts* facts,
                                                                      const FunctionDeclaration* function,
                                                                      const CallExpression* call, bool classReceiver) {
  InlineAttempt attempt;
  if (facts == nullptr || facts->refersToBodyLocals) return attempt;
  const size_t argumentCount = call != nullptr ? call->arguments.size() : 0;
  const size_t params = function->params.size();
  const ZorvType& functionType = global_annotation::getZorvType(function);
  const int variadic = functionType.getKind() == ZorvType::Kind::CALLABLE ? functionType.getVariadicParamIndx() : -1;
  if (variadic < 0 || (call != nullptr && global_annotation::isVariadicParamPassing(call))) {
    if (argumentCount < params) return attempt;
  } else {
    const auto index = static_cast<size_t>(variadic);
    const auto declared = functionType.getParamTypes(-1);
    if (index >= params || declared == nullptr || index >= declared->size() || argumentCount + 1 < params) {
      return attempt;
    }
    attempt.gathers = true;
  }
  attempt.replaces = true;
  attempt.inOneWalk = facts->copyableInOneWalk && (!classReceiver || !facts->callsOwnMethod);
  return attempt;
}

bool _CallInlineVisitor::attemptFitsTask(const CallExpression* call, FunctionDeclaration* function, bool& inlines,
                                         bool followForwarding) {
  inlines = false;
  Expression* returned = returnedExpression(function);
  // The receiver the walk will find is not known yet: it is taken to be of a class
  // type, with which more copies take the clone's path.
  const InlineAttempt attempt =
      inlineAttemptOf(returned != nullptr ? &returnedFacts(function, returned) : nullptr, function, call, true);
  if (!attempt.replaces) return true;
  // Gathered arguments make an array literal; a copy not made in one walk retypes
  // through services a task does not share, and may make twins.
  if (attempt.gathers || !attempt.inOneWalk) return false;
  if (transformation_annotation::isMarkAsPureAlias(function)) {
    if (!followForwarding) return false;
    // The copy is the forwarding call, whose callee is inlined in turn.
    auto* forwarding = dyn_cast<CallExpression>(returned);
    FunctionDeclaration* callee = forwarding != nullptr ? calledFunction(forwarding->callee.get()) : nullptr;
    if (callee != nullptr) {
      const FunctionRecord* record = findRecord(callee);
      if (record == nullptr || !record->started || record->walking) return false;
      bool forwardingInlines = false;
      if (!attemptFitsTask(forwarding, callee, forwardingInlines, false)) {
        return false;
      }
    }
  }
  inlines = true;
  return true;
}

bool _CallInlineVisitor::inlineCall(CallExpression* call, FunctionDeclaration* function, ExprSlot slot) {
  Expression* returned = returnedExpression(function);
  if (returned == nullptr) return false;
  ReturnedFacts& facts = returnedFacts(function, returned);
  const bool classReceiver = hasClassReceiver(call);
  const InlineAttempt attempt = inlineAttemptOf(&facts, function, call, classReceiver);
  if (!attempt.replaces) return false;
  // The call and the function keep their types until the call is replaced.
  const ZorvType& callType = global_annotation::getZorvType(call);
  const ZorvType& functionType = global_annotation::getZorvType(function);

  SubstitutionMap substitutions;
  substitutions.reserve(function->params.size());
  bindArguments(call, function, functionType, attempt.gathers, nodeCreator, substitutions);
  std::unique_ptr<Expression> receiver;
  if (classReceiver) receiver = std::move(static_cast<MemberExpression*>(call->callee.get())->object);

  std::unique_ptr<Expression> copy;
  if (attempt.inOneWalk) {
    // A receiver built from one value for this call is not copied when the
    // copy reads only that value: the value goes where the reads were.
    Substitute fieldValue{receiver != nullptr ? takeWrappedValue(facts, function, receiver.get()) : nullptr};
    _SubstitutingCopier copier(facts.copySteps, substitutedTypes, modifyHelper, substitutions, std::move(receiver));
    if (fieldValue.expression != nullptr) copier.readFieldAs(fieldValue);
    copier.noteAdded(copyAdditions());
    copy = copier.copy(facts.copySource, returned->parent);
    global_annotation::insertTypeIfDifferent(copy.get(), callType);
    placeCopy(slot, std::move(copy), facts);
    return true;
  }
  copy.reset(static_cast<Expression*>(returned->clone().release()));
  copy->parent = returned->parent;
  if (receiver != nullptr && facts.callsOwnMethod) {
    const auto* owner = global_annotation::getStructSymbol(function);
    if (owner != nullptr && *owner && (*owner)->kind == symbol_table::Symbol::Kind::CLASS) {
      _SameClassMethodToFreeFuncConverter converter(*this, modifiers, nodeCreator, (*owner)->asClass());
      converter.visitNode(copy);
    }
  }
  {
    _IdReplacer replacer(typeUtils, modifyHelper, &substitutions, std::move(receiver));
    replacer.visitNode(copy);
  }
  global_annotation::insertType(copy.get(), callType);
  edit(slot, std::move(copy));  // destroys the call with what is left in it
  return true;
}

bool _CallInlineVisitor::inlineOnBoxedValue(CallExpression* call, MemberExpression* callee,
                                            const AstModifyHelper::DeferredBoxing& boxing, ExprSlot slot) {
  // The tests of processCall and inlineCall, in their order, for a receiver new W(value).
  FunctionDeclaration* function = calledFunction(callee);
  if (function == nullptr || slot == nullptr || callee->object == nullptr) return false;
  FunctionRecord& record = recordOf(function);
  readMarks(record, function);
  if (!record.inlinable) return false;
  walkOnce(function, record);
  if (record.walking || !isMarkedForCall(record, function, call)) return false;
  Expression* returned = returnedExpression(function);
  if (returned == nullptr) return false;
  ReturnedFacts& facts = returnedFacts(function, returned);
  // The receiver, built from the value, is of a class type.
  const InlineAttempt attempt = inlineAttemptOf(&facts, function, call, true);
  if (!attempt.replaces || !attempt.inOneWalk || facts.thisFieldReads.empty()) return false;
  // The value is the construction's one argument.
  if (storedFieldIndex(facts.thisFieldReads.front(), boxing.constructor(), 1) != 0) return false;
  const ZorvType& receiverType = boxing.constructedType();
  if (!readsValueInPlace(facts, function, callee->object.get(), receiverType)) return false;
  // The call and the function keep their types until the call is replaced.
  const ZorvType& callType = global_annotation::getZorvType(call);
  const ZorvType& functionType = global_annotation::getZorvType(function);

  SubstitutionMap substitutions;
  substitutions.reserve(function->params.size());
  bindArguments(call, function, functionType, attempt.gathers, nodeCreator, substitutions);
  Substitute value{std::move(callee->object)};
  _SubstitutingCopier copier(facts.copySteps, substitutedTypes, modifyHelper, substitutions, nullptr);
  copier.receiverTypeIs(receiverType);
  copier.readFieldAs(value);
  copier.noteAdded(copyAdditions());
  std::unique_ptr<Expression> copy = copier.copy(facts.copySource, returned->parent);
  global_annotation::insertTypeIfDifferent(copy.get(), callType);
  placeCopy(slot, std::move(copy), facts);
  return true;
}

_IdReplacer::_IdReplacer(const ITypeUtils& typeUtils, AstModifyHelper& modifyHelper, SubstitutionMap* substitutions,
                         std::unique_ptr<Expression> thisReplacement)
    : typeUtils(typeUtils),
      modifyHelper(modifyHelper),
      substitutions(substitutions),
      thisReplacement{std::move(thisReplacement)},
      hasThisReplacement(this->thisReplacement.expression != nullptr),
      substitutedTypes(typeUtils) {
  if (hasThisReplacement) {
    thisGenericArgs =
        typeUtils.buildGenericArgsMap(global_annotation::getZorvType(this->thisReplacement.expression.get()));
  }
}

_IdReplacer::~_IdReplacer() = default;

void _IdReplacer::visit(parser::Identifier* node) {
  if (!node->isReference() || ownSlot(node) == nullptr) return;
  if (Substitute* found = substitutions->find(global_annotation::getSymbolOfDecl(node))) replaceBySubstitute(*found);
}

// Type annotations inside a copy are never changed.
void _IdReplacer::visit(parser::IdentifierType* /*node*/) {}
void _IdReplacer::visit(parser::MemberedType* /*node*/) {}
void _IdReplacer::visit(parser::ArrayType* /*node*/) {}
void _IdReplacer::visit(parser::CallbackType* /*node*/) {}
void _IdReplacer::visit(parser::GenericInstantiationType* /*node*/) {}

void _IdReplacer::visit(parser::ThisExpression* node) {
  if (hasThisReplacement && ownSlot(node) != nullptr) replaceBySubstitute(thisReplacement);
}

void _IdReplacer::visit(parser::SuperExpression* node) {
  if (hasThisReplacement && ownSlot(node) != nullptr) replaceBySubstitute(thisReplacement);
}

void _IdReplacer::visit(CallExpression* node) {
  visitChildren(node);
  if (!thisGenericArgs) return;
  if (const ZorvType* type = global_annotation::getValidZorvType(node)) {
    global_annotation::insertType(node, typeUtils.substituteGenericParamsByMap(*type, thisGenericArgs));
  }
}

void _IdReplacer::visit(MemberExpression* node) {
  // A field stands for the wrapped value only when read through `this`; the same
  // field of another object of the class is left as it is.
  if (ownSlot(node) != nullptr && dyn_cast<parser::ThisExpression>(node->object.get()) != nullptr) {
    if (Substitute* found =
            substitutions->find(global_annotation::getSymbolOfDecl(static_cast<const Expression*>(node)))) {
      replaceBySubstitute(*found);
      return;
    }
  }
  visitChildren(node);
}

void _IdReplacer::replaceBySubstitute(Substitute& source) {
  ExprSlot slot = exprSlots.back();
  std::unique_ptr<Expression> replacement =
      substituteFor(slot->get(), nullptr, (*slot)->parent, source, substitutedTypes, modifyHelper);
  if (replacement != nullptr) *slot = std::move(replacement);  // destroys the replaced node
}

}  // namespace zorv::compiler::inliner
