/*
 * Rewrites instance tests on generic parameters, generic arguments and interfaces into reads of
 * type information, and gives classes the members those tests read. createInstanceofTest builds a
 * test from a value and a type, transformInstanceof replaces an existing node, and both pick from
 * the same three builders. On the class side, addInterfaceFlags adds copies of interface fields
 * under the name a test reads. Values that depend on the class's own generic parameters go into
 * ctorTypeInfoAssignments for its constructors, so the flags must be worked out before the
 * constructors are processed.
 */
#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "common/InternalError.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/generators/RttiGeneratorHelperImpl.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::Expression;
using ExprPtr = IRttiGeneratorHelper::ExprPtr;

namespace {

// Falls back to NONE when no valid type is recorded, so callers can ask for the kind without a
// pointer test.
const ZorvType& recordedType(Expression* expression) {
  const ZorvType* type = global_annotation::getValidZorvType(expression);
  return type != nullptr ? *type : Types::NONE();
}

// A test on such a value needs a null check in front, because the rewritten tests read a member of
// the value or hand it to a call.
bool admitsNull(const ZorvType& type) {
  return type.getKind() == ZorvType::Kind::OPTIONAL || isNullConstraintGenericParameter(type);
}

// The result is null for a missing symbol, a symbol without a node and a class alike, so callers
// use it both to ask whether a symbol is an interface and to reach its declaration.
parser::InterfaceDeclaration* interfaceDeclOf(const symbol_table::Struct* symbol) {
  auto* node = symbol != nullptr ? parser::dyn_cast<parser::Node>(symbol->node) : nullptr;
  if (node == nullptr || !parser::isa<parser::InterfaceDeclaration>(node)) return nullptr;
  return static_cast<parser::InterfaceDeclaration*>(node);
}

// The checked lookup of a generic-argument map.
const GenericArgType& argumentFor(const GenericArgsMap& map, const ZorvType& param) {
  const auto found = map.find(param);
  if (found == map.end()) common::internalError("unordered_map::at: key not found");
  return found->second;
}

}  // namespace

// ---- Instance tests ----

ExprPtr GenericRttiHelperImpl::createInstanceofTest(ExprPtr& tested, ZorvType type, parser::Declaration* declaration) {
  // Copied before a branch moves tested away, since the mark at the end still needs the type.
  const ZorvType testedType = recordedType(tested.get());
  // An optional type is tested as its base type, so A? is handled as A.
  if (type.getKind() == ZorvType::Kind::OPTIONAL) type = ZorvType(type.getOptionalBaseType());
  ExprPtr test;
  // The order of the cases matters: an interface with generic arguments has to reach the test that
  // compares the arguments, and they would be ignored if the plain interface case came first.
  if (type.getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
    test = createGenericParamTest(std::move(tested), type, declaration);
  } else if (type.hasGenericArgs()) {
    test = createGenericInstanceTest(std::move(tested), type, declaration);
  } else if (type.isInterfaceObject()) {
    test = createInterfaceTest(std::move(tested), type);
  } else if (type.isClassObject()) {
    // The scope is read before tested moves into the new expression. This branch builds a real
    // instanceof, so it returns without the mark that replaced tests get.
    const ScopePtr scope = tested->scope.lock();
    auto right = creator.createStructRefExpr(type, scope);
    return creator.createBinaryExpression(parser::BinaryExpression::Op::INSTANCEOF, std::move(tested), std::move(right),
                                          Types::BOOLEAN());
  } else {
    // Here tested is not consumed and stays with the caller, unlike in the branches above.
    return creator.createBoolLiteral(false, tested->scope.lock());
  }
  markAsOriginallyInstanceof(test.get(), testedType, type);
  return test;
}

void GenericRttiHelperImpl::transformInstanceof(parser::BinaryExpression* binary, ExprPtr& slot,
                                                parser::Declaration* declaration) {
  if (binary == nullptr || binary->op != parser::BinaryExpression::Op::INSTANCEOF) return;
  // Both types are copied because slot may own binary, and the marking at the end happens after
  // slot has been overwritten.
  const ZorvType left = recordedType(binary->left.get());
  const ZorvType right = recordedType(binary->right.get());
  ExprPtr test;
  if (right.getKind() == ZorvType::Kind::GENERIC_PARAMETER) {
    test = createGenericParamTest(std::move(binary->left), right, declaration);
  } else if (right.hasGenericArgs()) {
    test = createGenericInstanceTest(std::move(binary->left), right, declaration);
  } else if (right.getKind() == ZorvType::Kind::STRUCT && right.isInterfaceObject()) {
    test = createInterfaceTest(std::move(binary->left), right);
  } else {
    // Nothing has been moved yet, so a right side such as a plain class keeps its instanceof
    // untouched.
    return;
  }
  // Read before the assignment below, which destroys what slot held, possibly binary itself.
  parser::Node* parent = binary->parent;
  test->parent = parent;
  slot = std::move(test);
  markAsOriginallyInstanceof(slot.get(), left, right);
}

// The mark keeps the two operand types, which the new expression no longer shows, and the member
// records that at least one mark was set.
void GenericRttiHelperImpl::markAsOriginallyInstanceof(Expression* test, const ZorvType& left, const ZorvType& right) {
  annotation::markAsOriginallyInstanceof(test, left, right);
  originalInstanceofMarked = true;
}

// Puts the null check on the left of the AND, so that test is not evaluated for null. The check
// gets its own clone of the tested expression, as the other one is already inside test. If the
// type does not admit null, test comes back unchanged.
ExprPtr GenericRttiHelperImpl::withNullTest(const Expression& tested, ExprPtr test) {
  if (!admitsNull(recordedType(const_cast<Expression*>(&tested)))) return test;
  ExprPtr copy(static_cast<Expression*>(tested.clone().release()));
  auto nullTest = helper.createNullCheck(AstModifyHelper::CheckSign::NOT_EQUAL, std::move(copy));
  return creator.createLogicalExpression(parser::LogicalExpression::Op::AND, std::move(nullTest), std::move(test),
                                         Types::BOOLEAN());
}

// For x tested against T, builds info.test(x), where info is the type information for T within
// declaration and test is the member tagged RTTI_INSTANCE_TEST. If x admits null, this becomes x
// != null && info.test(x).
ExprPtr GenericRttiHelperImpl::createGenericParamTest(ExprPtr tested, const ZorvType& type,
                                                      parser::Declaration* declaration) {
  const ScopePtr scope = tested->scope.lock();
  // Cloned now because tested moves into the call below, while withNullTest still needs an
  // expression to take the type from and to copy.
  ExprPtr copy(static_cast<Expression*>(tested->clone().release()));
  const auto nameType = static_cast<uint32_t>(global_annotation::NameType::RTTI_INSTANCE_TEST);
  ExprPtr callee = createTaggedMember(createTypeInfoExpr(type, scope, declaration), nameType, Types::EXTERNAL());
  std::vector<ExprPtr> arguments;
  arguments.push_back(helper.wrapByUnsafeCast(std::move(tested), Types::EXTERNAL()));
  ExprPtr call = creator.createCallExpression(std::move(callee), std::move(arguments), Types::BOOLEAN());
  return withNullTest(*copy, std::move(call));
}

// Compares the type-information field of each generic parameter with the expected argument. For an
// optional x tested against P<A, T>, with f0 and f1 as the fields of P's parameters, the result is
// (x != null && x.f0 == object of A) && x.f1 == information for T.
ExprPtr GenericRttiHelperImpl::createGenericInstanceTest(ExprPtr tested, const ZorvType& type,
                                                         parser::Declaration* declaration) {
  const ScopePtr scope = tested->scope.lock();
  const auto& structSymbol = type.getStructSymbol();
  const GenericParams* params = astutils::symbols::getGenericParameterNodesBlock(structSymbol.get());
  const auto& args = type.getGenericArgs();
  const size_t count = args ? args->size() : 0;
  // Parameters and arguments are paired by position, so differing counts give false. Past this
  // line count is at least one, which conditions.front() relies on.
  if (count == 0 || params == nullptr || params->size() != count) return creator.createBoolLiteral(false, scope);
  parser::Structure* structure = astutils::symbols::getStructNode(structSymbol.get());

  std::vector<ExprPtr> conditions;
  // The null check must be the first condition, so that the field reads to its right are skipped
  // for null.
  if (admitsNull(recordedType(tested.get()))) {
    ExprPtr copy(static_cast<Expression*>(tested->clone().release()));
    conditions.push_back(helper.createNullCheck(AstModifyHelper::CheckSign::NOT_EQUAL, std::move(copy)));
  }
  for (size_t k = 0; k < count; ++k) {
    // The last comparison takes tested itself and the earlier ones take clones: with two
    // arguments, k = 0 clones and k = 1 moves. Moving earlier would leave nothing to clone.
    ExprPtr object = k + 1 < count ? ExprPtr(static_cast<Expression*>(tested->clone().release())) : std::move(tested);
    ExprPtr field = helper.createRefToTypeInfoField(std::move(object), params->at(k).get(), structure);
    // An argument that is a generic parameter compares with the type information
    // the enclosing generic code received for it.
    const ZorvType& argument = args->at(k).type;
    ExprPtr expected = argument.getKind() == ZorvType::Kind::GENERIC_PARAMETER
                           ? createTypeInfoExpr(argument, scope, declaration)
                           : createRttiObjectRef(argument, scope);
    conditions.push_back(creator.createBinaryExpression(parser::BinaryExpression::Op::EQ, std::move(field),
                                                        std::move(expected), Types::BOOLEAN()));
  }
  // Folding from the left keeps the order of evaluation: c0, c1, c2 become (c0 && c1) && c2.
  ExprPtr result = std::move(conditions.front());
  for (size_t k = 1; k < conditions.size(); ++k) {
    result = creator.createLogicalExpression(parser::LogicalExpression::Op::AND, std::move(result),
                                             std::move(conditions[k]), Types::BOOLEAN());
  }
  return result;
}

// Reads the interface's flag from the value; addInterfaceFlags gives a class its copy of the flag
// with the value true. The member has external type, so it is converted before it serves as a
// boolean. A symbol without an interface declaration gives false.
ExprPtr GenericRttiHelperImpl::createInterfaceTest(ExprPtr tested, const ZorvType& type) {
  parser::InterfaceDeclaration* interface = interfaceDeclOf(type.getStructSymbol().get());
  if (interface == nullptr) return creator.createBoolLiteral(false, tested->scope.lock());
  const SymbolPtr flag = getInterfaceFlagField(interface);
  ExprPtr copy(static_cast<Expression*>(tested->clone().release()));
  auto member = creator.createMemberExpression(std::move(tested), flag, Types::EXTERNAL());
  return withNullTest(*copy, helper.createBoolConversion(std::move(member)));
}

GenericRttiHelperImpl::SymbolPtr GenericRttiHelperImpl::getInterfaceFlagField(parser::InterfaceDeclaration* interface) {
  // The reference points into the map, so a symbol created below is kept for later calls. Tests
  // read this symbol and class copies take their name from it, so both sides must get the same
  // one.
  SymbolPtr& flag = interfaceFlagFields[interface];
  if (!flag) {
    flag = creator.createField(Types::EXTERNAL(), interface, {AstNodeCreator::FieldOpt::PROTOTYPE_FIELD});
    if (auto* declarator = parser::dyn_cast<parser::VariableDeclarator>(flag->node)) {
      annotation::markAsTargetedByDce(declarator);
    }
  }
  return flag;
}

// ---- Interface flags ----

bool GenericRttiHelperImpl::mayAddInterfaceFlags(const symbol_table::Class* classSymbol) const {
  if (classSymbol == nullptr) return false;
  // The walk of addInterfaceFlags enters interfaces only: a class none of whose own
  // bases is an interface gets no flags, and needs neither the walk nor its sets.
  const auto& bases = classSymbol->bases;
  // Looks at directly listed bases. If D extends B and B implements I, the answer is true for B
  // and false for D, unless D lists an interface too.
  return std::any_of(bases.begin(), bases.end(), [classSymbol](const symbol_table::Struct* base) {
    return base != classSymbol && interfaceDeclOf(base) != nullptr;
  });
}

// Collects the copies first and creates the fields last. A short path serves simple interfaces,
// and otherwise a walk goes up through the interfaces. A generic interface gets no plain flag but
// a field for each parameter, filled on the class or later by its constructor.
void GenericRttiHelperImpl::addInterfaceFlags(symbol_table::Class* classSymbol) {
  if (classSymbol == nullptr) return;
  parser::Structure* classDecl = astutils::symbols::getStructNode(classSymbol);
  if (classDecl == nullptr || !mayAddInterfaceFlags(classSymbol)) return;
  const auto& bases = classSymbol->bases;
  // The copies to add, in the order of the walk; an entry is never replaced.
  // A NONE type stands for the flag value true.
  std::vector<std::pair<SymbolPtr, ZorvType>> copies;
  // The usual shape: each interface among the bases has neither generic parameters
  // nor bases of its own. The walk below then meets just those, in the order of the
  // bases, each once, and takes each one's flag.
  const bool plain = std::none_of(bases.begin(), bases.end(), [classSymbol](const symbol_table::Struct* base) {
    return base != classSymbol && interfaceDeclOf(base) != nullptr &&
           (!base->bases.empty() || astutils::symbols::getGenericParameterNodesBlock(base) != nullptr);
  });
  if (plain) {
    for (const symbol_table::Struct* base : bases) {
      parser::InterfaceDeclaration* interface = base != classSymbol ? interfaceDeclOf(base) : nullptr;
      if (interface == nullptr) continue;
      SymbolPtr flag = getInterfaceFlagField(interface);
      // Keeps a base that is listed twice from adding its flag twice, as the set seen does in the
      // walk.
      const auto same = [&flag](const std::pair<SymbolPtr, ZorvType>& copy) { return copy.first == flag; };
      if (std::none_of(copies.begin(), copies.end(), same)) copies.emplace_back(std::move(flag), Types::NONE());
    }
    addFlagCopies(classDecl, copies);
    return;
  }
  std::unordered_set<symbol_table::Symbol*> seen;
  // The lookup creates an entry for the class if there is none. Fields already in it seed
  // assigned, so a further call for the same class does not record them again.
  auto& assignments = ctorTypeInfoAssignments[classSymbol];
  std::unordered_set<symbol_table::Symbol*> assigned;
  for (const auto& entry : assignments) assigned.insert(entry.first.get());

  classSymbol->visitAllInheritance({}, [&](symbol_table::Struct* ancestor, const symbol_table::Struct::VisitInfo&) {
    parser::InterfaceDeclaration* interface = interfaceDeclOf(ancestor);
    // Classes are not entered, so interfaces behind a base class are left to the call for that
    // class.
    if (interface == nullptr) return common::OnVisitRes::SKIP;
    const GenericParams* params = astutils::symbols::getGenericParameterNodesBlock(ancestor);
    if (params == nullptr) {
      const SymbolPtr flag = getInterfaceFlagField(interface);
      // An interface reached along two paths is added once.
      if (seen.insert(flag.get()).second) copies.emplace_back(flag, Types::NONE());
      return common::OnVisitRes::CONTINUE;
    }
    // The map expresses the interface's parameters in terms of classSymbol, and the first map is
    // the one used. For C<T> implementing J<T, A>, J's first parameter maps to T and its second to
    // A.
    const auto maps = typeUtils.buildGenericArgsMapsFromAncestor(ancestor, classSymbol);
    if (maps.empty() || !maps.front()) common::internalError("unordered_map::at: key not found");
    for (const auto& param : *params) {
      const ZorvType& argument = argumentFor(*maps.front(), TypeCreator::createGenericParameter(param->symbol)).type;
      const bool isParam = argument.getKind() == ZorvType::Kind::GENERIC_PARAMETER;
      // An argument built from a generic parameter (J<List<T>>) has no single
      // type-information object; such a class never passes a test against J<...>.
      if (!isParam && typeUtils.containsGenericParam(argument)) continue;
      const SymbolPtr field = helper.createGenericTypeInfoField(interface, param.get());
      // In that case J's first field goes to assignments, because its value is known only once a
      // constructor of C receives the information for T. The second goes to copies with the type
      // A. In both lists the first value recorded for a field wins.
      if (isParam) {
        if (assigned.insert(field.get()).second) assignments.emplace_back(field, argument);
      } else if (seen.insert(field.get()).second) {
        copies.emplace_back(field, argument);
      }
    }
    return common::OnVisitRes::CONTINUE;
  });
  addFlagCopies(classDecl, copies);
}

void GenericRttiHelperImpl::addFlagCopies(parser::Structure* classDecl,
                                          const std::vector<std::pair<SymbolPtr, ZorvType>>& copies) {
  for (const auto& [field, value] : copies) {
    const SymbolPtr copy =
        creator.createField(Types::EXTERNAL(), classDecl, {AstNodeCreator::FieldOpt::PROTOTYPE_FIELD});
    auto* declarator = parser::dyn_cast<parser::VariableDeclarator>(copy->node);
    if (declarator == nullptr) continue;
    const ScopePtr scope = declarator->scope.lock();
    // Type values go through createRttiObjectRef, which createGenericInstanceTest also uses for
    // the expected side of its comparison.
    ExprPtr init = value.getKind() == ZorvType::Kind::NONE ? ExprPtr(creator.createBoolLiteral(true, scope))
                                                           : createRttiObjectRef(value, scope);
    init->parent = declarator;
    declarator->init = std::move(init);
    annotation::markAsTargetedByDce(declarator);
    // The shared name links the two sides: a test reads the interface's field on the value and so
    // reaches the class's copy.
    global_annotation::setNameSameAs(declarator, field);
  }
}

// ---- toString of generic-parameter values ----

void GenericRttiHelperImpl::adaptGenericReceiverCall(parser::CallExpression* call, parser::Declaration* declaration) {
  // Turns x.m() into info.m(x), where info is the type information for x's type and the new member
  // carries the RTTI_TO_STRING tag. The old member name is not read, so the caller decides which
  // calls belong here. Calls with arguments, computed members and safe navigation stay unchanged.
  if (call == nullptr || !call->arguments.empty() || !call->callee ||
      !parser::isa<parser::MemberExpression>(call->callee)) {
    return;
  }
  auto* member = static_cast<parser::MemberExpression*>(call->callee.get());
  if (member->computed || member->safeNavigation || !member->object) return;
  // Taken out first, because replacing call->callee below destroys the member expression that
  // owned it.
  ExprPtr object = std::move(member->object);
  const ZorvType type = recordedType(object.get());
  const auto nameType = static_cast<uint32_t>(global_annotation::NameType::RTTI_TO_STRING);
  ExprPtr callee = createTaggedMember(createTypeInfoExpr(type, call->scope, declaration), nameType, Types::EXTERNAL());
  callee->parent = call;
  call->callee = std::move(callee);
  ExprPtr argument = helper.wrapByUnsafeCast(std::move(object), Types::EXTERNAL());
  argument->parent = call;
  call->arguments.push_back(std::move(argument));
}

}  // namespace zorv::compiler
