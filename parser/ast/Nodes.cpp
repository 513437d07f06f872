/*
 * Gives the syntax-tree nodes their copying, moving, destruction, cloning and visiting, and the
 * casts from a Node to the mixins that some kinds carry. The shared bases copy their own fields by
 * hand, while the members of each concrete kind are generated from the ZORV_AST_NODE_KINDS table:
 * its copy constructor runs the bases first, then copies its own fields and hands the linked ones
 * to linkField. A copied node starts without a parent. Destructors of operator, call and member
 * chains first free the chain below them in a loop, so the stack stays shallow however long the
 * chain is.
 */
#include "parser/ast/Nodes.h"

#include <type_traits>

#include "common/TypeNames.h"
#include "parser/ast/ChildFields.h"
#include "parser/ast/NodeKinds.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser {

using detail::copyField;
using detail::linkField;

// ---- Node ----

Node::Node(const Node& other)
    : NodeBase(other), AnnotationsHolder(other), loc(other.loc), parent(nullptr), scope(other.scope) {
  // The NodeBase copy brought the marks along; they belong to one node, so the new one starts with
  // none.
  ownMarks = 0;
}

// Keeps this node's own marks, and its own location when other has none. The parent link is
// cleared rather than copied, so a node that stays in a tree must be linked to its parent again.
Node& Node::operator=(const Node& other) {
  if (this == &other) return *this;
  // Saved first because the NodeBase assignment overwrites ownMarks.
  const uint8_t marks = ownMarks;
  NodeBase::operator=(other);
  ownMarks = marks;
  if (other.loc) loc = other.loc;
  parent = nullptr;
  scope = other.scope;
  AnnotationsHolder::operator=(other);
  return *this;
}

// Takes the parent as well, unlike the copy constructor, and leaves other without location,
// parent, scope or marks. std::move(other) hands over only the AnnotationsHolder part, so the
// remaining fields of other can still be read after it.
Node::Node(Node&& other) noexcept
    : NodeBase(other), AnnotationsHolder(std::move(other)), loc(other.loc), parent(other.parent), scope(other.scope) {
  ownMarks = 0;
  other.ownMarks = 0;
  other.loc.reset();
  other.parent = nullptr;
  other.scope.reset();
}

// Unlike the copy assignment, this takes other's location even when it is empty, takes its parent,
// and drops the marks of both nodes. Without the self check the resets at the end would wipe the
// node.
Node& Node::operator=(Node&& other) noexcept {
  if (this == &other) return *this;
  NodeBase::operator=(other);
  AnnotationsHolder::operator=(std::move(other));
  loc = other.loc;
  parent = other.parent;
  scope = other.scope;
  ownMarks = 0;
  other.ownMarks = 0;
  other.loc.reset();
  other.parent = nullptr;
  other.scope.reset();
  return *this;
}

Node::~Node() = default;

// False also when either location is absent, so a false result does not mean that the node comes
// after other.
bool Node::isBefore(const Node& other) const {
  if (!loc || !other.loc || this == &other) return false;
  return loc.startsBefore(other.loc);
}

// The kind is tested first because the cast goes through the concrete class, whose layout decides
// where its Structure part lies.
Structure* Node::asStructure() {
  if (isa<InterfaceDeclaration>(this)) return static_cast<InterfaceDeclaration*>(this);
  if (isa<ClassDeclaration>(this)) return static_cast<ClassDeclaration*>(this);
  return nullptr;
}

const Structure* Node::asStructure() const { return const_cast<Node*>(this)->asStructure(); }

namespace {

// The branch must be chosen at compile time: for a kind without the Symboled base, K* does not
// convert to Symboled* and the return would not compile.
template <class K>
Symboled* symboledPart(Node* node) {
  if constexpr (std::is_base_of_v<Symboled, K>) {
    return static_cast<K*>(node);
  } else {
    return nullptr;
  }
}

}  // namespace

// The switch gets one case per entry of the kind table, so a new kind deriving from Symboled is
// covered without a change here. A kindId outside the table gives null.
Symboled* Node::asSymboled() {
  switch (kindId) {
#define ZORV_SYMBOLED_CASE(K, ID_, ...) \
  case ID_:                             \
    return symboledPart<K>(this);
    ZORV_AST_NODE_KINDS(ZORV_SYMBOLED_CASE)
#undef ZORV_SYMBOLED_CASE
  }
  return nullptr;
}

const Symboled* Node::asSymboled() const { return const_cast<Node*>(this)->asSymboled(); }

// Knows just these two kinds; unlike asSymboled it does not follow the kind table, so another kind
// has to be added by hand to be found.
Function* Node::asFunction() {
  if (isa<FunctionDeclaration>(this)) return static_cast<FunctionDeclaration*>(this);
  if (isa<FunctionExpression>(this)) return static_cast<FunctionExpression*>(this);
  return nullptr;
}

const Function* Node::asFunction() const { return const_cast<Node*>(this)->asFunction(); }

// ---- LocationKeeper ----

LocationKeeper LocationKeeper::takeLocationFrom(Node* node) {
  LocationKeeper keeper;
  keeper.loc = node->loc;
  // Here the node loses its location; copyLocationFrom leaves it in place.
  node->loc.reset();
  return keeper;
}

LocationKeeper LocationKeeper::copyLocationFrom(Node* node) {
  LocationKeeper keeper;
  keeper.loc = node->loc;
  return keeper;
}

// Empties the keeper, so a second call would hand out an empty location; copyLocationTo serves
// several nodes. Both overwrite whatever location the node had.
void LocationKeeper::moveLocationTo(Node* node) {
  node->loc = loc;
  loc.reset();
}

void LocationKeeper::copyLocationTo(Node* node) const { node->loc = loc; }

// ---- Mixins ----

GenericInstantiationArguments::GenericInstantiationArguments(const GenericInstantiationArguments& other) {
  // A mixin only copies its fields. Linking them needs the node itself, so it is left to the copy
  // constructor of the concrete kind, whose body runs after all its bases are built.
  copyField(arguments, other.arguments);
  copyField(variances, other.variances);
}

GenericInstantiationArguments::~GenericInstantiationArguments() = default;

bool GenericInstantiationArguments::hasVariances() const {
  for (VarianceKind variance : variances)
    if (variance != VarianceKind::NONE) return true;
  return false;
}

Function::Function(const Function& other) : Symboled(other) {
  copyField(returnType, other.returnType);
  copyField(id, other.id);
  copyField(params, other.params);
  copyField(genericParams, other.genericParams);
  copyField(externalGenericParams, other.externalGenericParams);
  copyField(body, other.body);
}

Function::~Function() = default;

ForEach::ForEach(const ForEach& other) {
  copyField(left, other.left);
  copyField(right, other.right);
  copyField(body, other.body);
}

ForEach::~ForEach() = default;

Structure::Structure(const Structure& other) : Symboled(other) {
  copyField(id, other.id);
  copyField(body, other.body);
  copyField(inherits, other.inherits);
  copyField(genericParams, other.genericParams);
}

Structure::~Structure() = default;

// ---- Destruction of chains ----

namespace {

// A node's destructor destroys its children, one nested call per level of the tree, and
// an operator, call or member chain is as deep as it is long. So the destructors of the
// chain kinds free the chain below them link by link: each link is taken from its
// parent before the parent goes, and goes itself with an empty first operand.
std::unique_ptr<Expression>* nextChainLink(Expression& node) {
  // Follows the first operand only; right operands and call arguments are freed with the node that
  // owns them. A new chain kind needs a case here and an overload of beforeDestruction.
  switch (node.kindId) {
    case BinaryExpression::ID:
      return &static_cast<BinaryExpression&>(node).left;
    case LogicalExpression::ID:
      return &static_cast<LogicalExpression&>(node).left;
    case CallExpression::ID:
      return &static_cast<CallExpression&>(node).callee;
    case MemberExpression::ID:
      return &static_cast<MemberExpression&>(node).object;
    case GenericInstantiation::ID:
      return &static_cast<GenericInstantiation&>(node).expression;
    default:
      return nullptr;
  }
}

// For a + b + c + d the root passes its left, (a + b) + c. The loop takes a + b out of it and
// frees the node holding c, then takes a out and frees the node holding b, and finally returns at
// a, which goes with link. Each freed node calls freeChain again, but on an empty pointer, so that
// call ends at once.
void freeChain(std::unique_ptr<Expression>& first) {
  std::unique_ptr<Expression> link = std::move(first);
  while (link) {
    std::unique_ptr<Expression>* next = nextChainLink(*link);
    if (next == nullptr) return;  // no chain kind: its own destructor frees it
    // Taken out before link is assigned, since that assignment destroys the node in which *next
    // lies.
    std::unique_ptr<Expression> rest = std::move(*next);
    link = std::move(rest);
  }
}

// The fallback for kinds that form no chain. For the kinds below, the plain overloads win over the
// template, as both match exactly.
template <class K>
void beforeDestruction(K&) {}
void beforeDestruction(BinaryExpression& node) { freeChain(node.left); }
void beforeDestruction(LogicalExpression& node) { freeChain(node.left); }
void beforeDestruction(CallExpression& node) { freeChain(node.callee); }
void beforeDestruction(MemberExpression& node) { freeChain(node.object); }
void beforeDestruction(GenericInstantiation& node) { freeChain(node.expression); }

}  // namespace

// ---- The per-kind operations, generated from the kind table ----

#define ZORV_BASE_COPY(base) , base(other)
#define ZORV_COPY_FIELD(field) copyField(field, other.field);
#define ZORV_LINK_FIELD(field) linkField(this, field);

// BASES begins with the node family, followed by the mixins. beforeDestruction is called in the
// destructor body, where the fields are still alive and can be emptied. clone goes through the
// copy constructor, so its result has no parent.
#define ZORV_DEFINE_NODE(K, ID_, BASES, COPIED, LINKED, WALKED)                                                  \
  K::K(const K& other)                                                                                           \
      : ZORV_PP_FIRST_IN(BASES)(other) ZORV_PP_FOR_EACH_IN(ZORV_BASE_COPY, ZORV_PP_REST_IN(BASES)){              \
            ZORV_PP_FOR_EACH_IN(ZORV_COPY_FIELD, COPIED) ZORV_PP_FOR_EACH_IN(ZORV_LINK_FIELD, LINKED)} K::~K() { \
    beforeDestruction(*this);                                                                                    \
  }                                                                                                              \
  std::string K::getAstNodeName() const { return #K; }                                                           \
  void K::accept(Visitor* visitor) { visitor->visit(this); }                                                     \
  std::unique_ptr<Node> K::clone() const { return std::make_unique<K>(*this); }

ZORV_AST_NODE_KINDS(ZORV_DEFINE_NODE)

#define ZORV_CHECK_ID(K, ID_, ...) static_assert(K::ID == ID_, #K " ID differs from the kind table");
ZORV_AST_NODE_KINDS(ZORV_CHECK_ID)

// Nodes live in pooled blocks, which are aligned to pool::GRAIN bytes only.
#define ZORV_CHECK_ALIGNMENT(K, ...) \
  static_assert(alignof(K) <= pool::GRAIN, #K " needs more alignment than a pooled block has");
ZORV_AST_NODE_KINDS(ZORV_CHECK_ALIGNMENT)

// A mixin finds its node sizeof(Node) bytes before itself: every family must leave
// Node's size as it is.
#define ZORV_CHECK_FAMILY_SIZE(K, ID_, BASES, ...)                                                                     \
  static_assert(sizeof(ZORV_PP_FIRST_IN(BASES)) == sizeof(Node) && std::is_same_v<K::Family, ZORV_PP_FIRST_IN(BASES)>, \
                #K ": its family adds fields to Node or is not its first base");
ZORV_AST_NODE_KINDS(ZORV_CHECK_FAMILY_SIZE)

// ---- Node-specific operations ----

const std::string& to_string(VarianceKind variance) {
  // The order must match the enumerator values. Values of 3 and above, such as 7, select the last
  // text; the unsigned cast sends negative ones there too.
  static const std::string texts[] = {"NONE", "COVARIANCE", "CONTRAVARIANCE", "<ERROR>"};
  auto index = static_cast<uint32_t>(variance);
  return texts[index < 3 ? index : 3];
}

// Compares name and reference status only; location, parent and scope play no part.
bool Identifier::operator==(const Identifier& other) const {
  if (this == &other) return true;
  return name == other.name && isReference() == other.isReference();
}

// Both tests are needed: the name alone does not make a type external unless it is built in.
bool IdentifierType::isExternal() const { return isBuiltIn() && name == "external"; }

bool FormalParameter::hasExternalType() const { return type && type->isExternal(); }

bool FunctionDeclaration::hasExternalType() const { return returnType && returnType->isExternal(); }

bool FunctionExpression::hasExternalType() const { return returnType && returnType->isExternal(); }

bool VariableDeclaration::hasExternalType() const { return type && type->isExternal(); }

bool VariableDeclarator::hasExternalType() const {
  // The declared type lives on the VariableDeclaration that holds the declarator.
  const auto* declaration = dyn_cast<VariableDeclaration>(parent);
  // A declarator whose parent is some other kind of node has no declared type to ask, so the
  // answer is false.
  return declaration && declaration->hasExternalType();
}

const std::string& ConversionRule::getSymTableName() const {
  switch (direction) {
    case Direction::EXPORT:
      return common::type::EXPORT;
    case Direction::IMPORT:
      return common::type::IMPORT;
  }
  // Reached only by a value that is neither of the two enumerators.
  return common::type::ERROR;
}

const char* to_string(ConversionRule::Direction direction) {
  switch (direction) {
    case ConversionRule::Direction::EXPORT:
      return "export";
    case ConversionRule::Direction::IMPORT:
      return "import";
  }
  return "<ConversionRule::Direction::ERROR>";
}

}  // namespace zorv::parser
