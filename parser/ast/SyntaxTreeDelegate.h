/*
 * Builds syntax tree nodes bottom up: a caller makes the children first, moves them into a create
 * call and then owns the new node through the returned unique_ptr. The inline create functions
 * that take children share one sequence: allocate a default node, put the arguments into its
 * fields, then call setParentForChildren, which has to come last because it reads those fields.
 * Its specializations are generated from the node kind list, and a link overload is chosen by the
 * type of each field. The only state is the flag linkParents, consulted at each link. The derived
 * token factory adds literals and keeps the same flag.
 */
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/EnumBitSet.h"
#include "parser/ast/NodeKinds.h"
#include "parser/ast/Nodes.h"

namespace zorv::parser {

// Forward declarations are enough here, because the two types appear only as a reference and a
// pointer parameter in the createLiteral declarations.
struct LiteralText;
struct RegExpToken;

// The node factory: makes every node kind from its children and plain values. A new
// node has no location, no parent, no scope and no symbol; with LINK_PARENTS each
// child handed over gets the new node as parent. Children and lists are moved in,
// texts copied.
class SyntaxTreeDelegate {
 public:
  // LINK_PARENTS has the value 0, which as a mask would select no bit. Pass options through an
  // EnumBitSet and do not combine the enumerators with bitwise operators.
  enum class Options : uint32_t {
    LINK_PARENTS = 0,
  };

  // How a member is reached in the source. createMemberExpression does not store this value but
  // reduces it to the flags computed and safeNavigation, so a new accessor needs a decision there
  // about both flags.
  enum class MemExprAccessor : uint32_t {
    DOT = 0,           // "."
    QUESTION_DOT = 1,  // "?."
    BRACKETS = 2,      // "[]"
  };

  // Explicit, so a set of options is not silently converted into a factory where one is expected.
  explicit SyntaxTreeDelegate(common::EnumBitSet<Options> options);

  // Sets the child's parent when the child exists and linking is on.
  void setParent(Node* parent, Node* child);
  // Links the children of the node that the create operation of its kind links.
  template <class T>
  void setParentForChildren(T* node);

  // Program, identifiers, types, parameters.
  std::unique_ptr<Program> createProgram(std::vector<std::unique_ptr<Statement>> body,
                                         std::shared_ptr<std::string> path, std::vector<ParseError>&& errors);
  std::unique_ptr<Identifier> createIdentifier(const common::Name& name, bool isReference);
  // Builds a Name from the text and forwards to the overload above. The temporary Name lives until
  // that call returns. A caller that already holds a Name saves this step by using the other
  // overload.
  std::unique_ptr<Identifier> createIdentifier(std::string_view name, bool isReference) {
    return createIdentifier(common::Name(name), isReference);
  }
  std::unique_ptr<IdentifierType> createIdentifierType(const common::Name& name, bool isBuiltIn, bool isMemberName);
  // The two flags are adjacent bools, so swapping them still compiles: built-in comes first,
  // member name second, in both overloads.
  std::unique_ptr<IdentifierType> createIdentifierType(std::string_view name, bool isBuiltIn, bool isMemberName) {
    return createIdentifierType(common::Name(name), isBuiltIn, isMemberName);
  }
  // The left side can be any type but the right side only a single named one, so a longer path
  // grows from the left: for A.B.C, first A with B, then that result with C.
  std::unique_ptr<MemberedType> createMemberedType(std::unique_ptr<Type> object,
                                                   std::unique_ptr<IdentifierType> member);
  std::unique_ptr<NullableType> createNullableType(std::unique_ptr<Type> type);
  std::unique_ptr<ExistentType> createExistentType(std::unique_ptr<Type> type);
  std::unique_ptr<ArrayType> createArrayType(std::unique_ptr<Type> elementType, uint32_t dimensions,
                                             VarianceKind variance);
  std::unique_ptr<CallbackType> createCallbackType(std::unique_ptr<Type> returnType,
                                                   std::vector<std::unique_ptr<Type>> cbParams,
                                                   std::vector<std::unique_ptr<Identifier>> cbParamNames,
                                                   int32_t variadicIndex,
                                                   std::unique_ptr<std::vector<uint32_t>> variadicIndices);
  // One NONE variance per argument.
  std::unique_ptr<GenericInstantiationType> createGenericInstantiationType(
      std::unique_ptr<Type> genericType, std::vector<std::unique_ptr<Type>> arguments);
  // The variances are given by the caller and run parallel to the arguments: entry i belongs to
  // argument i. The shorter overload fills the same list with NONE, so two arguments there give
  // two NONE entries.
  std::unique_ptr<GenericInstantiationType> createGenericInstantiationType(std::unique_ptr<Type> genericType,
                                                                           std::vector<std::unique_ptr<Type>> arguments,
                                                                           std::vector<VarianceKind> variances);
  std::unique_ptr<BlockStatement> createBlockStatement(std::vector<std::unique_ptr<Statement>> body);
  std::unique_ptr<FormalParameter> createParameter(std::unique_ptr<Type> type, std::unique_ptr<Identifier> id,
                                                   bool isVariadic);
  std::unique_ptr<GenericParameter> createGenericParameter(std::unique_ptr<Identifier> id,
                                                           std::vector<std::unique_ptr<Type>> constraints);
  std::unique_ptr<DocComment> createDocComment(const std::string& text);

  // Statements.
  std::unique_ptr<EmptyStatement> createEmptyStatement();
  std::unique_ptr<WrongStatement> createWrongStatement();
  std::unique_ptr<ExpressionStatement> createExpressionStatement(std::unique_ptr<Expression> expression);
  std::unique_ptr<ForHeaderStatement> createForHeaderStatement(std::unique_ptr<Expression> expression);
  std::unique_ptr<IfStatement> createIfStatement(std::unique_ptr<Expression> test,
                                                 std::unique_ptr<Statement> consequent,
                                                 std::unique_ptr<Statement> alternate);
  std::unique_ptr<LabeledStatement> createLabeledStatement(std::unique_ptr<Identifier> label,
                                                           std::unique_ptr<Statement> body);
  std::unique_ptr<BreakStatement> createBreakStatement(std::unique_ptr<Identifier> label);
  std::unique_ptr<ContinueStatement> createContinueStatement(std::unique_ptr<Identifier> label);
  std::unique_ptr<WithStatement> createWithStatement(std::unique_ptr<Expression> object,
                                                     std::unique_ptr<Statement> body);
  std::unique_ptr<SwitchCase> createSwitchCase(std::unique_ptr<Expression> test,
                                               std::vector<std::unique_ptr<Statement>> consequent);
  std::unique_ptr<SwitchStatement> createSwitchStatement(std::unique_ptr<Expression> discriminant,
                                                         std::vector<std::unique_ptr<SwitchCase>> cases);
  std::unique_ptr<ReturnStatement> createReturnStatement(std::unique_ptr<Expression> argument);
  std::unique_ptr<ThrowStatement> createThrowStatement(std::unique_ptr<Expression> argument);
  std::unique_ptr<CatchClause> createCatchClause(std::unique_ptr<FormalParameter> param,
                                                 std::unique_ptr<BlockStatement> body);
  std::unique_ptr<TryStatement> createTryStatement(std::unique_ptr<BlockStatement> block,
                                                   std::vector<std::unique_ptr<CatchClause>> handlers,
                                                   std::unique_ptr<BlockStatement> finalizer);
  std::unique_ptr<WhileStatement> createWhileStatement(std::unique_ptr<Expression> test,
                                                       std::unique_ptr<Statement> body);
  // The body comes before the test, the reverse of createWhileStatement, which follows the order
  // in the source text.
  std::unique_ptr<DoWhileStatement> createDoWhileStatement(std::unique_ptr<Statement> body,
                                                           std::unique_ptr<Expression> test);
  // init is a statement while test and update are expressions, so a bare expression at the head of
  // the loop has to be wrapped in a statement node before it is passed in.
  std::unique_ptr<ForStatement> createForStatement(std::unique_ptr<Statement> init, std::unique_ptr<Expression> test,
                                                   std::unique_ptr<Expression> update, std::unique_ptr<Statement> body);
  std::unique_ptr<ForInStatement> createForInStatement(std::unique_ptr<Statement> left,
                                                       std::unique_ptr<Expression> right,
                                                       std::unique_ptr<Statement> body);
  std::unique_ptr<ForEachStatement> createForEachStatement(std::unique_ptr<Statement> left,
                                                           std::unique_ptr<Expression> right,
                                                           std::unique_ptr<Statement> body);
  std::unique_ptr<DebuggerStatement> createDebuggerStatement();
  // Exactly two readings, a null one kept in place.
  std::unique_ptr<GlrForkStatement> createGlrForkStatement(std::unique_ptr<Statement> first,
                                                           std::unique_ptr<Statement> second);
  // Takes any number of readings. The two-argument overload spares callers from filling a vector,
  // which a braced list cannot do for unique_ptr, since the elements of an initializer list can
  // only be copied.
  std::unique_ptr<GlrForkStatement> createGlrForkStatement(std::vector<std::unique_ptr<Statement>> readings);

  // Declarations and modifiers.
  std::unique_ptr<EnumDeclaration> createEnumDeclaration(std::unique_ptr<Identifier> id,
                                                         std::unique_ptr<Type> underlyingType,
                                                         std::vector<std::unique_ptr<Enumerator>> enumerators);
  std::unique_ptr<Enumerator> createEnumerator(std::unique_ptr<Identifier> id, std::unique_ptr<Expression> value);
  std::unique_ptr<InterfaceDeclaration> createInterfaceDeclaration(std::unique_ptr<Identifier> id,
                                                                   std::vector<std::unique_ptr<Statement>> body,
                                                                   std::vector<std::unique_ptr<Type>> inherits,
                                                                   std::unique_ptr<GenericParameterList> genericParams);
  std::unique_ptr<ClassDeclaration> createClassDeclaration(std::unique_ptr<Identifier> id,
                                                           std::vector<std::unique_ptr<Statement>> body,
                                                           std::vector<std::unique_ptr<Type>> inherits,
                                                           std::unique_ptr<GenericParameterList> genericParams);
  std::unique_ptr<ConstructorDeclaration> createConstructorDeclaration(std::vector<std::unique_ptr<Parameter>> params,
                                                                       std::unique_ptr<BlockStatement> body);
  // T is StatementModifier, ExpressionModifier or ParameterModifier.
  template <class T>
  std::unique_ptr<T> createModifier(Modifiers modifier, std::unique_ptr<typename T::NodeType> wrapped);
  std::unique_ptr<ModuleDeclaration> createModuleDeclaration(bool wrapsNestedModule, std::unique_ptr<Identifier> id,
                                                             std::vector<std::unique_ptr<Statement>> body);
  // The name is required; it becomes a declared name (isReference false).
  std::unique_ptr<FunctionDeclaration> createFunctionDeclaration(std::unique_ptr<Type> returnType,
                                                                 std::unique_ptr<Identifier> id,
                                                                 std::vector<std::unique_ptr<Parameter>> params,
                                                                 std::unique_ptr<BlockStatement> body,
                                                                 std::unique_ptr<GenericParameterList> genericParams);
  // The external generic constraints are owned by the node but never linked.
  std::unique_ptr<FunctionDeclaration> createFunctionDeclarationWithExternalGenericConstraint(
      std::unique_ptr<Type> returnType, std::unique_ptr<Identifier> id, std::vector<std::unique_ptr<Parameter>> params,
      std::unique_ptr<BlockStatement> body, std::unique_ptr<GenericParameterList> genericParams,
      std::unique_ptr<GenericParameterList> externalGenericParams);
  std::unique_ptr<VariableDeclarator> createVariableDeclarator(std::unique_ptr<Identifier> id,
                                                               std::unique_ptr<Expression> init);
  std::unique_ptr<VariableDeclaration> createVariableDeclaration(
      std::vector<std::unique_ptr<VariableDeclarator>> declarators, std::unique_ptr<Type> type);
  std::unique_ptr<VariableStatement> createVariableStatement(std::unique_ptr<VariableDeclaration> declaration);
  std::unique_ptr<ExternalDeclarator> createExternalDeclarator(std::unique_ptr<Identifier> id,
                                                               std::unique_ptr<Expression> init);
  std::unique_ptr<ExternalStatement> createExternalStatement(
      std::vector<std::unique_ptr<ExternalDeclarator>> declarators);
  std::unique_ptr<ImportStatement> createImportStatement(std::unique_ptr<Expression> expression);
  std::unique_ptr<ExportStatement> createExportStatement(std::unique_ptr<Expression> expression);
  std::unique_ptr<ConversionRule> createConversionRule(ConversionRule::Direction direction,
                                                       std::vector<std::unique_ptr<Parameter>> params,
                                                       std::unique_ptr<BlockStatement> body);

  // Expressions.
  // One NONE variance per argument.
  std::unique_ptr<GenericInstantiation> createGenericInstantiation(std::unique_ptr<Expression> expression,
                                                                   std::vector<std::unique_ptr<Type>> arguments);
  // As for generic types, the variances run parallel to the arguments, one entry for each.
  std::unique_ptr<GenericInstantiation> createGenericInstantiation(std::unique_ptr<Expression> expression,
                                                                   std::vector<std::unique_ptr<Type>> arguments,
                                                                   std::vector<VarianceKind> variances);
  std::unique_ptr<CastExpression> createCastExpression(std::unique_ptr<Type> type,
                                                       std::unique_ptr<Expression> expression);
  std::unique_ptr<ThisExpression> createThisExpression();
  std::unique_ptr<SuperExpression> createSuperExpression();
  std::unique_ptr<ArrayExpression> createArrayExpression(std::vector<std::unique_ptr<Expression>> elements);
  std::unique_ptr<Property> createProperty(const std::string& kind, std::unique_ptr<Expression> key,
                                           std::unique_ptr<Expression> value);
  std::unique_ptr<ObjectExpression> createObjectExpression(std::vector<std::unique_ptr<Property>> properties);
  // A present name becomes a declared name (isReference false).
  std::unique_ptr<FunctionExpression> createFunctionExpression(std::unique_ptr<Type> returnType,
                                                               std::unique_ptr<Identifier> id,
                                                               std::vector<std::unique_ptr<Parameter>> params,
                                                               std::unique_ptr<BlockStatement> body);
  std::unique_ptr<GroupExpression> createGroupExpression(std::unique_ptr<Expression> expression);
  std::unique_ptr<SequenceExpression> createSequenceExpression(std::vector<std::unique_ptr<Expression>> expressions);
  std::unique_ptr<UnaryExpression> createUnaryExpression(UnaryExpression::Op op, std::unique_ptr<Expression> argument);
  std::unique_ptr<BinaryExpression> createBinaryExpression(BinaryExpression::Op op, std::unique_ptr<Expression> left,
                                                           std::unique_ptr<Expression> right);
  std::unique_ptr<AssignmentExpression> createAssignmentExpression(AssignmentExpression::Op op,
                                                                   std::unique_ptr<Expression> left,
                                                                   std::unique_ptr<Expression> right);
  std::unique_ptr<UpdateExpression> createUpdateExpression(UpdateExpression::Op op,
                                                           std::unique_ptr<Expression> argument, bool prefix);
  // For callers that already know the operator is a logical one. It skips the comparison of
  // operator text that createBinaryOrLogicalExpression makes.
  std::unique_ptr<LogicalExpression> createLogicalExpression(LogicalExpression::Op op, std::unique_ptr<Expression> left,
                                                             std::unique_ptr<Expression> right);
  // A LogicalExpression for exactly "&&" or "||", a BinaryExpression for any other text.
  std::unique_ptr<Expression> createBinaryOrLogicalExpression(const std::string& op, std::unique_ptr<Expression> left,
                                                              std::unique_ptr<Expression> right);
  std::unique_ptr<ConditionalExpression> createConditionalExpression(std::unique_ptr<Expression> test,
                                                                     std::unique_ptr<Expression> consequent,
                                                                     std::unique_ptr<Expression> alternate);
  std::unique_ptr<NewExpression> createNewExpression(std::unique_ptr<Expression> callee,
                                                     std::vector<std::unique_ptr<Expression>> arguments);
  std::unique_ptr<CallExpression> createCallExpression(std::unique_ptr<Expression> callee,
                                                       std::vector<std::unique_ptr<Expression>> arguments);
  std::unique_ptr<MemberExpression> createMemberExpression(MemExprAccessor accessor, std::unique_ptr<Expression> object,
                                                           std::unique_ptr<Expression> property);

  // Literals and special expressions.
  std::unique_ptr<NullLiteral> createNullLiteral();
  std::unique_ptr<UndefinedLiteral> createUndefinedLiteral();
  // Both parameters are strings, so the compiler does not catch a swap: value comes first and raw
  // second, the order in which the comment on createCharLiteral describes them.
  std::unique_ptr<StringLiteral> createStringLiteral(const std::string& value, const std::string& raw);
  // value is the character itself, raw the character between backquotes.
  std::unique_ptr<CharLiteral> createCharLiteral(char c);
  // The number is handed over as text, not as a double or an integer, so a caller needs no numeric
  // conversion to make the node.
  std::unique_ptr<NumericLiteral> createNumericLiteral(const std::string& value);
  // The value interned already: no lookup in the name table.
  std::unique_ptr<NumericLiteral> createNumericLiteral(common::Name value);
  std::unique_ptr<BooleanLiteral> createBooleanLiteral(bool value);
  std::unique_ptr<RawExpression> createRawExpression(std::string code);
  // Exactly two readings, a null one kept in place.
  std::unique_ptr<GlrForkExpression> createGlrForkExpression(std::unique_ptr<Expression> first,
                                                             std::unique_ptr<Expression> second);
  // The list form for any number of readings, the counterpart of the one for statements.
  std::unique_ptr<GlrForkExpression> createGlrForkExpression(std::vector<std::unique_ptr<Expression>> readings);
  std::unique_ptr<IllegalExpression> createIllegalExpression();

  // Public and not const, so it can be changed between calls. It is read when a node's children
  // are linked: a change affects nodes made afterwards, while nodes that exist already keep the
  // parents they have or lack.
  bool linkParents;
};

namespace node_making {

// Overload for a field holding one child. A null child is skipped, so optional parts need no test
// at the call site. An earlier parent is overwritten without a check, so a child wrapped again
// points to its newest owner.
template <class T>
void link(bool enabled, Node* parent, const std::unique_ptr<T>& child) {
  if (enabled && child) child->parent = parent;
}

// Overload for a field holding a list of children. Null entries are passed over but stay in the
// list, so the positions of the others do not shift: for {a, null, b}, a and b get the parent and
// b remains at index 2. With linking off the list is not walked at all.
template <class T>
void link(bool enabled, Node* parent, const std::vector<std::unique_ptr<T>>& children) {
  if (!enabled) return;
  for (const auto& child : children)
    if (child) child->parent = parent;
}

// Overload for an optional list held through a pointer, where null means there is no list. The
// single-child overload matches such a field too, with T as the vector, but this one is more
// specialized and wins; without it the call would look for a parent member in the vector and fail
// to compile. It must stay below the list overload: argument-dependent lookup does not search
// node_making for these types, so the inner call finds only what is declared before this point.
template <class T>
void link(bool enabled, Node* parent, const std::unique_ptr<std::vector<std::unique_ptr<T>>>& children) {
  if (children) link(enabled, parent, *children);
}

// A node of the kind with every field at its default.
template <class K>
std::unique_ptr<K> make() {
  // The node lives on the heap, so the address stored as parent in its children stays valid while
  // the unique_ptr to the node is moved from caller to caller.
  return std::make_unique<K>();
}

// Moves a child, a list or a text into a field of a node just made, which still holds
// its empty default: the value is constructed in place over it. An assignment would
// test and free the field's old value, which the compiler cannot see is empty once the
// argument has been written to.
template <class F, class V>
[[gnu::always_inline]] inline void fill(F& field, V&& value) {
  ::new (static_cast<void*>(std::addressof(field))) F(std::forward<V>(value));
}

}  // namespace node_making

// Expands to one link call for one field. The names linkParents and node are resolved where the
// macro is expanded, so it works only inside a member function with a variable called node. The
// semicolon is part of the macro because the loop macro puts the expansions one after another.
#define ZORV_LINK_CHILD(field) node_making::link(linkParents, node, node->field);
// Writes the setParentForChildren specialization for one kind K. Of the field lists only LINKED is
// used, so a field named in another list alone gets no parent here. The cast to void keeps the
// parameter used when LINKED is empty. The keyword inline is required: a full specialization of a
// function template is not implicitly inline, and this header would otherwise define it again in
// each source file that includes it.
#define ZORV_DEFINE_SET_PARENT_FOR_CHILDREN(K, ID_, BASES, COPIED, LINKED, WALKED) \
  template <>                                                                      \
  inline void SyntaxTreeDelegate::setParentForChildren<K>(K * node) {              \
    (void)node;                                                                    \
    ZORV_PP_FOR_EACH_IN(ZORV_LINK_CHILD, LINKED)                                   \
  }
// One specialization per kind in the list. This has to stand before the create functions below,
// because a specialization must be declared before the first use that would instantiate the
// template. The general template has no body in this header, so a new kind gets its linking by
// being entered in the list.
ZORV_AST_NODE_KINDS(ZORV_DEFINE_SET_PARENT_FOR_CHILDREN)
#undef ZORV_DEFINE_SET_PARENT_FOR_CHILDREN
#undef ZORV_LINK_CHILD

// The kinds made at almost every token are made inline at the parser's call sites:
// the node is built in registers and handed back with no call and no return slot.

inline std::unique_ptr<Identifier> SyntaxTreeDelegate::createIdentifier(const common::Name& name, bool isReference) {
  // An identifier is given only a name and a flag here, no child, so the linking step that ends
  // the functions with children is absent.
  auto node = node_making::make<Identifier>();
  node->name = name;
  node->setReference(isReference);
  return node;
}

inline std::unique_ptr<IdentifierType> SyntaxTreeDelegate::createIdentifierType(const common::Name& name,
                                                                                bool isBuiltIn, bool isMemberName) {
  // As with identifiers, only a name and flags are set and there is nothing to link.
  auto node = node_making::make<IdentifierType>();
  node->name = name;
  node->setBuiltIn(isBuiltIn);
  node->setMemberName(isMemberName);
  return node;
}

inline std::unique_ptr<BlockStatement> SyntaxTreeDelegate::createBlockStatement(
    std::vector<std::unique_ptr<Statement>> body) {
  auto node = node_making::make<BlockStatement>();
  // fill constructs over the field without destroying what is there, so each field may be filled
  // only once and only while it is still empty. A second fill would lose the list already stored
  // and leak its statements.
  node_making::fill(node->body, std::move(body));
  // Must follow the fill, since it reads node->body. Called earlier it would see an empty list and
  // leave the statements without a parent, with no error. An empty body is fine: the loop does
  // nothing.
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<ExpressionStatement> SyntaxTreeDelegate::createExpressionStatement(
    std::unique_ptr<Expression> expression) {
  auto node = node_making::make<ExpressionStatement>();
  node_making::fill(node->expression, std::move(expression));
  // The kind is deduced from the static type of the pointer. Passing a pointer to a base class
  // would select a different specialization and so a different set of fields.
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<ReturnStatement> SyntaxTreeDelegate::createReturnStatement(
    std::unique_ptr<Expression> argument) {
  auto node = node_making::make<ReturnStatement>();
  // A null argument, as for a return without a value, is stored as null and passed over when
  // linking.
  node_making::fill(node->argument, std::move(argument));
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<VariableDeclarator> SyntaxTreeDelegate::createVariableDeclarator(
    std::unique_ptr<Identifier> id, std::unique_ptr<Expression> init) {
  auto node = node_making::make<VariableDeclarator>();
  node_making::fill(node->id, std::move(id));
  // init may be null, as for a variable declared without a value; the field then simply stays
  // null.
  node_making::fill(node->init, std::move(init));
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<VariableDeclaration> SyntaxTreeDelegate::createVariableDeclaration(
    std::vector<std::unique_ptr<VariableDeclarator>> declarators, std::unique_ptr<Type> type) {
  // The type is held once for the whole declaration, not per declarator: int a, b = 2 gives one
  // type and two declarators, of which only the second has an init.
  auto node = node_making::make<VariableDeclaration>();
  node_making::fill(node->declarators, std::move(declarators));
  node_making::fill(node->type, std::move(type));
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<VariableStatement> SyntaxTreeDelegate::createVariableStatement(
    std::unique_ptr<VariableDeclaration> declaration) {
  auto node = node_making::make<VariableStatement>();
  node_making::fill(node->declaration, std::move(declaration));
  // Linking goes one level deep. The declaration gets this statement as parent, while its own
  // declarators were linked when the declaration was made, which is why children have to be
  // created through the factory before their parents.
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<ThisExpression> SyntaxTreeDelegate::createThisExpression() {
  // No children and no values, so the default node is already complete.
  return node_making::make<ThisExpression>();
}

inline std::unique_ptr<UnaryExpression> SyntaxTreeDelegate::createUnaryExpression(
    UnaryExpression::Op op, std::unique_ptr<Expression> argument) {
  auto node = node_making::make<UnaryExpression>();
  node->op = op;
  // The operand may be a whole subtree. Only its root is linked to this node; the parents inside
  // it were set when its parts were made.
  node_making::fill(node->argument, std::move(argument));
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<BinaryExpression> SyntaxTreeDelegate::createBinaryExpression(BinaryExpression::Op op,
                                                                                    std::unique_ptr<Expression> left,
                                                                                    std::unique_ptr<Expression> right) {
  // Nesting follows the order of the calls, as precedence is not examined here. For a + b * c the
  // caller makes the product first and passes it as right, and the product then gets the sum as
  // its parent.
  auto node = node_making::make<BinaryExpression>();
  node->op = op;
  node_making::fill(node->left, std::move(left));
  node_making::fill(node->right, std::move(right));
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<AssignmentExpression> SyntaxTreeDelegate::createAssignmentExpression(
    AssignmentExpression::Op op, std::unique_ptr<Expression> left, std::unique_ptr<Expression> right) {
  // Has the same shape as a binary node but is a kind of its own with its own operator enum, so
  // operators of the two cannot be mixed up without a cast.
  auto node = node_making::make<AssignmentExpression>();
  node->op = op;
  node_making::fill(node->left, std::move(left));
  node_making::fill(node->right, std::move(right));
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<UpdateExpression> SyntaxTreeDelegate::createUpdateExpression(
    UpdateExpression::Op op, std::unique_ptr<Expression> argument, bool prefix) {
  auto node = node_making::make<UpdateExpression>();
  node->op = op;
  node_making::fill(node->argument, std::move(argument));
  // i++ and ++i have the same operator and operand, so this flag is what tells the two nodes
  // apart.
  node->prefix = prefix;
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<LogicalExpression> SyntaxTreeDelegate::createLogicalExpression(
    LogicalExpression::Op op, std::unique_ptr<Expression> left, std::unique_ptr<Expression> right) {
  // Separate from BinaryExpression although the fields match, so code that handles the tree can
  // treat the short-circuit operators differently by node kind.
  auto node = node_making::make<LogicalExpression>();
  node->op = op;
  node_making::fill(node->left, std::move(left));
  node_making::fill(node->right, std::move(right));
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<CallExpression> SyntaxTreeDelegate::createCallExpression(
    std::unique_ptr<Expression> callee, std::vector<std::unique_ptr<Expression>> arguments) {
  auto node = node_making::make<CallExpression>();
  node_making::fill(node->callee, std::move(callee));
  // A call without arguments passes an empty vector, which leaves nothing to link. For f(a, b) the
  // list holds a and b in source order, and f, a and b all become siblings under this node.
  node_making::fill(node->arguments, std::move(arguments));
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<MemberExpression> SyntaxTreeDelegate::createMemberExpression(
    MemExprAccessor accessor, std::unique_ptr<Expression> object, std::unique_ptr<Expression> property) {
  auto node = node_making::make<MemberExpression>();
  node_making::fill(node->object, std::move(object));
  node_making::fill(node->property, std::move(property));
  // The accessor becomes two flags, computed and safeNavigation: a.b gives false and false, a?.b
  // gives false and true, a[b] gives true and false. Each flag is an equality test on the same
  // value, so both are never true together, and a value outside the enumerators ends up like DOT.
  node->computed = accessor == MemExprAccessor::BRACKETS;
  node->safeNavigation = accessor == MemExprAccessor::QUESTION_DOT;
  setParentForChildren(node.get());
  return node;
}

inline std::unique_ptr<FormalParameter> SyntaxTreeDelegate::createParameter(std::unique_ptr<Type> type,
                                                                            std::unique_ptr<Identifier> id,
                                                                            bool isVariadic) {
  auto node = node_making::make<FormalParameter>();
  // type and id are tested separately for null when linking, so a parameter lacking one of them
  // can still be built.
  node_making::fill(node->type, std::move(type));
  node_making::fill(node->id, std::move(id));
  node->isVariadic = isVariadic;
  setParentForChildren(node.get());
  return node;
}

// T appears only inside typename T::NodeType, from which it cannot be deduced, so callers must
// name it, as in createModifier<StatementModifier>(...). That choice also fixes what may be
// wrapped. The body stays in the header because it is instantiated where it is called.
template <class T>
inline std::unique_ptr<T> SyntaxTreeDelegate::createModifier(Modifiers modifier,
                                                             std::unique_ptr<typename T::NodeType> wrapped) {
  auto node = node_making::make<T>();
  node->modifier = modifier;
  node_making::fill(node->wrapped, std::move(wrapped));
  // T is the exact modifier kind here, so the specialization generated for that kind does the
  // linking; T must therefore be one of the listed kinds.
  setParentForChildren(node.get());
  return node;
}

// "." , "?.", "[]", or "<ERROR>" for another value.
std::ostream& operator<<(std::ostream& os, SyntaxTreeDelegate::MemExprAccessor accessor);

// The factory of the parser, which also makes literals from the lexer's tokens.
class SyntaxTreeDelegateToken : public SyntaxTreeDelegate {
 public:
  // Hands the options to the base and adds no fields of its own, so nodes made through either
  // class follow the same linking flag.
  explicit SyntaxTreeDelegateToken(common::EnumBitSet<Options> options) : SyntaxTreeDelegate(options) {}

  // The literal of a literal token, or null for any other token.
  std::unique_ptr<Literal> createLiteral(const LiteralText& token);
  // The overload is picked by the token's type. It takes a pointer to a non-const token, so unlike
  // the overload above its signature allows the token to be changed. The result is returned as the
  // common base Literal.
  std::unique_ptr<Literal> createLiteral(RegExpToken* token);
};

}  // namespace zorv::parser
