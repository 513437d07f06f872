/*
 * Builds the nodes of the syntax tree from parts that the caller already holds, so a tree grows
 * from the leaves up. A typical create method makes an empty node, moves the given children into
 * its fields with fill, and ends with ZORV_LINKED, which points the children back at their new
 * parent. Nodes without children are returned as soon as their values are set. The caller owns
 * each result and gives up the child pointers it passed in. The methods of SyntaxTreeDelegateToken
 * at the end do the same for literals, taking the values straight from lexer tokens.
 */
#include "parser/ast/SyntaxTreeDelegate.h"

#include <memory>
#include <new>
#include <ostream>
#include <utility>

#include "parser/ast/NodeKinds.h"
#include "parser/lexer/Token.h"

namespace zorv::parser {

// The option is read once and kept as a flag, so changing the caller's option set afterwards has
// no effect on this delegate.
SyntaxTreeDelegate::SyntaxTreeDelegate(common::EnumBitSet<Options> options)
    : linkParents(options.test(Options::LINK_PARENTS)) {}

// A null child is accepted because many parts are optional, such as the else branch of an
// IfStatement. The parent link is a plain pointer that owns nothing. It stays valid while the
// finished node is handed on, because moving a unique_ptr does not move the node it points to.
// With linking switched off, the child's parent field is left as it was.
void SyntaxTreeDelegate::setParent(Node* parent, Node* child) {
  if (child && linkParents) child->parent = parent;
}

namespace {

using node_making::fill;
using node_making::make;

// Gives one NONE for each type argument, so the list of variances is as long as the list of
// arguments: 2 arguments give {NONE, NONE}, and 0 give an empty list.
std::vector<VarianceKind> noVariances(size_t count) { return std::vector<VarianceKind>(count, VarianceKind::NONE); }

}  // namespace

// Use it as the last step, after every child is in its field, since a child filled in later would
// not be linked. It expands to two statements, so under an if without braces only the first would
// be conditional and the return would always run. The final semicolon comes from the place of use.
#define ZORV_LINKED(node)           \
  setParentForChildren(node.get()); \
  return node

// The errors are moved out one at a time, each into its own heap object owned by the node. The
// caller's vector itself is not emptied: after a call with 3 errors it still has 3 elements, whose
// contents have been moved from and should not be read.
std::unique_ptr<Program> SyntaxTreeDelegate::createProgram(std::vector<std::unique_ptr<Statement>> body,
                                                           std::shared_ptr<std::string> path,
                                                           std::vector<ParseError>&& errors) {
  auto node = make<Program>();
  fill(node->body, std::move(body));
  fill(node->path, std::move(path));
  // The final size is known, so the pointer array is allocated once and does not grow inside the
  // loop.
  node->errors.reserve(errors.size());
  // The text is moved out of the caller's record and the numbers copied; the
  // constructor is not used because it would prefix the line a second time.
  for (ParseError& error : errors) node->errors.push_back(std::make_unique<ParseError>(std::move(error)));
  ZORV_LINKED(node);
}

// For a qualified type, object is the part before the member and may be any Type, including
// another MemberedType, so longer chains nest to the left.
std::unique_ptr<MemberedType> SyntaxTreeDelegate::createMemberedType(std::unique_ptr<Type> object,
                                                                     std::unique_ptr<IdentifierType> member) {
  auto node = make<MemberedType>();
  fill(node->object, std::move(object));
  fill(node->member, std::move(member));
  ZORV_LINKED(node);
}

std::unique_ptr<NullableType> SyntaxTreeDelegate::createNullableType(std::unique_ptr<Type> type) {
  auto node = make<NullableType>();
  fill(node->type, std::move(type));
  ZORV_LINKED(node);
}

std::unique_ptr<ExistentType> SyntaxTreeDelegate::createExistentType(std::unique_ptr<Type> type) {
  auto node = make<ExistentType>();
  fill(node->type, std::move(type));
  ZORV_LINKED(node);
}

// Only the element type is a child node. The dimensions and the variance are plain values,
// assigned directly and stored as the caller gives them.
std::unique_ptr<ArrayType> SyntaxTreeDelegate::createArrayType(std::unique_ptr<Type> elementType, uint32_t dimensions,
                                                               VarianceKind variance) {
  auto node = make<ArrayType>();
  fill(node->elementType, std::move(elementType));
  node->dimensions = dimensions;
  node->variance = variance;
  ZORV_LINKED(node);
}

// The parameter types, their names and the two forms of variadic position are stored side by side
// without being compared. The caller has to keep them consistent, for example by making
// variadicIndex refer to a position in the same cbParams list.
std::unique_ptr<CallbackType> SyntaxTreeDelegate::createCallbackType(
    std::unique_ptr<Type> returnType, std::vector<std::unique_ptr<Type>> cbParams,
    std::vector<std::unique_ptr<Identifier>> cbParamNames, int32_t variadicIndex,
    std::unique_ptr<std::vector<uint32_t>> variadicIndices) {
  auto node = make<CallbackType>();
  fill(node->returnType, std::move(returnType));
  fill(node->cbParams, std::move(cbParams));
  fill(node->cbParamNames, std::move(cbParamNames));
  node->variadicIndex = variadicIndex;
  fill(node->variadicIndices, std::move(variadicIndices));
  ZORV_LINKED(node);
}

// The short form for arguments written without variance: it supplies NONE for each of them and
// leaves the building to the overload below.
std::unique_ptr<GenericInstantiationType> SyntaxTreeDelegate::createGenericInstantiationType(
    std::unique_ptr<Type> genericType, std::vector<std::unique_ptr<Type>> arguments) {
  // The size must be read before the call. The order in which function arguments are evaluated is
  // not fixed, so arguments.size() written inside the call could run after the vector was moved
  // away and give 0 variances for 2 arguments.
  const size_t count = arguments.size();
  return createGenericInstantiationType(std::move(genericType), std::move(arguments), noVariances(count));
}

// Each variance belongs to the argument at the same index. The lengths are not compared here, so a
// caller that builds its own list must supply one entry per argument.
std::unique_ptr<GenericInstantiationType> SyntaxTreeDelegate::createGenericInstantiationType(
    std::unique_ptr<Type> genericType, std::vector<std::unique_ptr<Type>> arguments,
    std::vector<VarianceKind> variances) {
  auto node = make<GenericInstantiationType>();
  fill(node->arguments, std::move(arguments));
  fill(node->variances, std::move(variances));
  fill(node->genericType, std::move(genericType));
  ZORV_LINKED(node);
}

std::unique_ptr<GenericParameter> SyntaxTreeDelegate::createGenericParameter(
    std::unique_ptr<Identifier> id, std::vector<std::unique_ptr<Type>> constraints) {
  auto node = make<GenericParameter>();
  fill(node->id, std::move(id));
  fill(node->constraints, std::move(constraints));
  ZORV_LINKED(node);
}

// A comment node holds only text and has no children, so there is nothing to link and the node is
// returned directly.
std::unique_ptr<DocComment> SyntaxTreeDelegate::createDocComment(const std::string& text) {
  auto node = make<DocComment>();
  fill(node->text, text);
  return node;
}

// ---- Statements ----

std::unique_ptr<EmptyStatement> SyntaxTreeDelegate::createEmptyStatement() { return make<EmptyStatement>(); }

// The node has no fields of its own, so it marks the place of the failed statement without keeping
// any of its text.
std::unique_ptr<WrongStatement> SyntaxTreeDelegate::createWrongStatement() { return make<WrongStatement>(); }

// Wraps an expression as a Statement, which lets it fill ForStatement::init or ForEach::left. Both
// fields are typed as Statement because a variable declaration may stand there too.
std::unique_ptr<ForHeaderStatement> SyntaxTreeDelegate::createForHeaderStatement(
    std::unique_ptr<Expression> expression) {
  auto node = make<ForHeaderStatement>();
  fill(node->expression, std::move(expression));
  ZORV_LINKED(node);
}

// Pass null for alternate when there is no else. Both branches have the same type, so the compiler
// will not notice if they are swapped.
std::unique_ptr<IfStatement> SyntaxTreeDelegate::createIfStatement(std::unique_ptr<Expression> test,
                                                                   std::unique_ptr<Statement> consequent,
                                                                   std::unique_ptr<Statement> alternate) {
  auto node = make<IfStatement>();
  fill(node->test, std::move(test));
  fill(node->consequent, std::move(consequent));
  fill(node->alternate, std::move(alternate));
  ZORV_LINKED(node);
}

// Only the label and the body are set. The Symboled part of the node stays as it was constructed.
std::unique_ptr<LabeledStatement> SyntaxTreeDelegate::createLabeledStatement(std::unique_ptr<Identifier> label,
                                                                             std::unique_ptr<Statement> body) {
  auto node = make<LabeledStatement>();
  fill(node->label, std::move(label));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

// A null label means a plain break. Finding the statement that a label refers to is not done here.
std::unique_ptr<BreakStatement> SyntaxTreeDelegate::createBreakStatement(std::unique_ptr<Identifier> label) {
  auto node = make<BreakStatement>();
  fill(node->label, std::move(label));
  ZORV_LINKED(node);
}

std::unique_ptr<ContinueStatement> SyntaxTreeDelegate::createContinueStatement(std::unique_ptr<Identifier> label) {
  auto node = make<ContinueStatement>();
  fill(node->label, std::move(label));
  ZORV_LINKED(node);
}

std::unique_ptr<WithStatement> SyntaxTreeDelegate::createWithStatement(std::unique_ptr<Expression> object,
                                                                       std::unique_ptr<Statement> body) {
  auto node = make<WithStatement>();
  fill(node->object, std::move(object));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

// A null test is what marks the default clause; there is no separate flag for it, so a case whose
// test is missing would be taken for the default.
std::unique_ptr<SwitchCase> SyntaxTreeDelegate::createSwitchCase(std::unique_ptr<Expression> test,
                                                                 std::vector<std::unique_ptr<Statement>> consequent) {
  auto node = make<SwitchCase>();
  fill(node->test, std::move(test));
  fill(node->consequent, std::move(consequent));
  ZORV_LINKED(node);
}

// The clauses keep the order of the vector, and nothing here checks how many of them are default
// clauses.
std::unique_ptr<SwitchStatement> SyntaxTreeDelegate::createSwitchStatement(
    std::unique_ptr<Expression> discriminant, std::vector<std::unique_ptr<SwitchCase>> cases) {
  auto node = make<SwitchStatement>();
  fill(node->discriminant, std::move(discriminant));
  fill(node->cases, std::move(cases));
  ZORV_LINKED(node);
}

std::unique_ptr<ThrowStatement> SyntaxTreeDelegate::createThrowStatement(std::unique_ptr<Expression> argument) {
  auto node = make<ThrowStatement>();
  fill(node->argument, std::move(argument));
  ZORV_LINKED(node);
}

// A null param makes this the catch-all clause, so the caller must not pass null for a parameter
// that merely failed to parse.
std::unique_ptr<CatchClause> SyntaxTreeDelegate::createCatchClause(std::unique_ptr<FormalParameter> param,
                                                                   std::unique_ptr<BlockStatement> body) {
  auto node = make<CatchClause>();
  fill(node->param, std::move(param));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

// Without catch clauses handlers is an empty vector, and without finally the finalizer is null.
// The block and the finalizer share one type, so a mix-up of the two would still compile.
std::unique_ptr<TryStatement> SyntaxTreeDelegate::createTryStatement(std::unique_ptr<BlockStatement> block,
                                                                     std::vector<std::unique_ptr<CatchClause>> handlers,
                                                                     std::unique_ptr<BlockStatement> finalizer) {
  auto node = make<TryStatement>();
  fill(node->block, std::move(block));
  fill(node->handlers, std::move(handlers));
  fill(node->finalizer, std::move(finalizer));
  ZORV_LINKED(node);
}

std::unique_ptr<WhileStatement> SyntaxTreeDelegate::createWhileStatement(std::unique_ptr<Expression> test,
                                                                         std::unique_ptr<Statement> body) {
  auto node = make<WhileStatement>();
  fill(node->test, std::move(test));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

// The parameters follow the source order, body first and then test, which is the reverse of
// createWhileStatement.
std::unique_ptr<DoWhileStatement> SyntaxTreeDelegate::createDoWhileStatement(std::unique_ptr<Statement> body,
                                                                             std::unique_ptr<Expression> test) {
  auto node = make<DoWhileStatement>();
  fill(node->body, std::move(body));
  fill(node->test, std::move(test));
  ZORV_LINKED(node);
}

// An init that is an expression has to be wrapped with createForHeaderStatement first, because the
// field takes a Statement. The test and the update are both expressions, and init and body both
// statements, so the order of the arguments matters and the compiler cannot check it.
std::unique_ptr<ForStatement> SyntaxTreeDelegate::createForStatement(std::unique_ptr<Statement> init,
                                                                     std::unique_ptr<Expression> test,
                                                                     std::unique_ptr<Expression> update,
                                                                     std::unique_ptr<Statement> body) {
  auto node = make<ForStatement>();
  fill(node->init, std::move(init));
  fill(node->test, std::move(test));
  fill(node->update, std::move(update));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

// The three fields come from the ForEach base, which is not a node itself, so the children get the
// ForInStatement as their parent. A left side that is an expression must already be wrapped in a
// ForHeaderStatement.
std::unique_ptr<ForInStatement> SyntaxTreeDelegate::createForInStatement(std::unique_ptr<Statement> left,
                                                                         std::unique_ptr<Expression> right,
                                                                         std::unique_ptr<Statement> body) {
  auto node = make<ForInStatement>();
  fill(node->left, std::move(left));
  fill(node->right, std::move(right));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

// Takes the same parts as createForInStatement; the two loops are told apart by the node type
// alone.
std::unique_ptr<ForEachStatement> SyntaxTreeDelegate::createForEachStatement(std::unique_ptr<Statement> left,
                                                                             std::unique_ptr<Expression> right,
                                                                             std::unique_ptr<Statement> body) {
  auto node = make<ForEachStatement>();
  fill(node->left, std::move(left));
  fill(node->right, std::move(right));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

std::unique_ptr<DebuggerStatement> SyntaxTreeDelegate::createDebuggerStatement() { return make<DebuggerStatement>(); }

std::unique_ptr<GlrForkStatement> SyntaxTreeDelegate::createGlrForkStatement(std::unique_ptr<Statement> first,
                                                                             std::unique_ptr<Statement> second) {
  // The vector is filled with push_back because an initializer list can only be copied from, and a
  // unique_ptr cannot be copied.
  std::vector<std::unique_ptr<Statement>> readings;
  readings.reserve(2);
  readings.push_back(std::move(first));
  readings.push_back(std::move(second));
  return createGlrForkStatement(std::move(readings));
}

// The readings keep their order and are not flattened: a reading that is itself a GlrForkStatement
// stays nested as one entry. The number of readings is not checked.
std::unique_ptr<GlrForkStatement> SyntaxTreeDelegate::createGlrForkStatement(
    std::vector<std::unique_ptr<Statement>> readings) {
  auto node = make<GlrForkStatement>();
  fill(node->readings, std::move(readings));
  ZORV_LINKED(node);
}

// ---- Declarations and modifiers ----

std::unique_ptr<EnumDeclaration> SyntaxTreeDelegate::createEnumDeclaration(
    std::unique_ptr<Identifier> id, std::unique_ptr<Type> underlyingType,
    std::vector<std::unique_ptr<Enumerator>> enumerators) {
  auto node = make<EnumDeclaration>();
  fill(node->id, std::move(id));
  fill(node->underlyingType, std::move(underlyingType));
  fill(node->enumerators, std::move(enumerators));
  ZORV_LINKED(node);
}

std::unique_ptr<Enumerator> SyntaxTreeDelegate::createEnumerator(std::unique_ptr<Identifier> id,
                                                                 std::unique_ptr<Expression> value) {
  auto node = make<Enumerator>();
  fill(node->id, std::move(id));
  fill(node->value, std::move(value));
  ZORV_LINKED(node);
}

namespace {

// The common part of interfaces and classes; K needs the fields id, body, inherits and
// genericParams. The node comes back with its children not yet linked, because this free function
// has no delegate at hand. Each caller must finish with ZORV_LINKED.
template <class K>
std::unique_ptr<K> makeStructure(std::unique_ptr<Identifier> id, std::vector<std::unique_ptr<Statement>> body,
                                 std::vector<std::unique_ptr<Type>> inherits,
                                 std::unique_ptr<GenericParameterList> genericParams) {
  auto node = make<K>();
  fill(node->id, std::move(id));
  fill(node->body, std::move(body));
  fill(node->inherits, std::move(inherits));
  fill(node->genericParams, std::move(genericParams));
  return node;
}

}  // namespace

std::unique_ptr<InterfaceDeclaration> SyntaxTreeDelegate::createInterfaceDeclaration(
    std::unique_ptr<Identifier> id, std::vector<std::unique_ptr<Statement>> body,
    std::vector<std::unique_ptr<Type>> inherits, std::unique_ptr<GenericParameterList> genericParams) {
  auto node = makeStructure<InterfaceDeclaration>(std::move(id), std::move(body), std::move(inherits),
                                                  std::move(genericParams));
  ZORV_LINKED(node);
}

std::unique_ptr<ClassDeclaration> SyntaxTreeDelegate::createClassDeclaration(
    std::unique_ptr<Identifier> id, std::vector<std::unique_ptr<Statement>> body,
    std::vector<std::unique_ptr<Type>> inherits, std::unique_ptr<GenericParameterList> genericParams) {
  auto node =
      makeStructure<ClassDeclaration>(std::move(id), std::move(body), std::move(inherits), std::move(genericParams));
  ZORV_LINKED(node);
}

std::unique_ptr<ConstructorDeclaration> SyntaxTreeDelegate::createConstructorDeclaration(
    std::vector<std::unique_ptr<Parameter>> params, std::unique_ptr<BlockStatement> body) {
  auto node = make<ConstructorDeclaration>();
  fill(node->params, std::move(params));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

// The flag is taken from the caller and not worked out from the body, so the caller has to make
// the two agree.
std::unique_ptr<ModuleDeclaration> SyntaxTreeDelegate::createModuleDeclaration(
    bool wrapsNestedModule, std::unique_ptr<Identifier> id, std::vector<std::unique_ptr<Statement>> body) {
  auto node = make<ModuleDeclaration>();
  node->wrapsNestedModule = wrapsNestedModule;
  fill(node->id, std::move(id));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

// The form for a function without external generic parameters. It passes null for them, so that
// both forms build the node, and mark its name, in one place.
std::unique_ptr<FunctionDeclaration> SyntaxTreeDelegate::createFunctionDeclaration(
    std::unique_ptr<Type> returnType, std::unique_ptr<Identifier> id, std::vector<std::unique_ptr<Parameter>> params,
    std::unique_ptr<BlockStatement> body, std::unique_ptr<GenericParameterList> genericParams) {
  return createFunctionDeclarationWithExternalGenericConstraint(std::move(returnType), std::move(id), std::move(params),
                                                                std::move(body), std::move(genericParams), nullptr);
}

// The function's own generic parameters and the external ones go into separate fields and are not
// merged. Either list may be null, as the shorter form above shows for the external one.
std::unique_ptr<FunctionDeclaration> SyntaxTreeDelegate::createFunctionDeclarationWithExternalGenericConstraint(
    std::unique_ptr<Type> returnType, std::unique_ptr<Identifier> id, std::vector<std::unique_ptr<Parameter>> params,
    std::unique_ptr<BlockStatement> body, std::unique_ptr<GenericParameterList> genericParams,
    std::unique_ptr<GenericParameterList> externalGenericParams) {
  auto node = make<FunctionDeclaration>();
  fill(node->returnType, std::move(returnType));
  fill(node->id, std::move(id));
  fill(node->params, std::move(params));
  fill(node->genericParams, std::move(genericParams));
  fill(node->externalGenericParams, std::move(externalGenericParams));
  fill(node->body, std::move(body));
  // A function declaration always has a name; a missing one is tolerated here.
  if (node->id) node->id->setReference(false);
  ZORV_LINKED(node);
}

std::unique_ptr<ExternalDeclarator> SyntaxTreeDelegate::createExternalDeclarator(std::unique_ptr<Identifier> id,
                                                                                 std::unique_ptr<Expression> init) {
  auto node = make<ExternalDeclarator>();
  fill(node->id, std::move(id));
  fill(node->init, std::move(init));
  ZORV_LINKED(node);
}

std::unique_ptr<ExternalStatement> SyntaxTreeDelegate::createExternalStatement(
    std::vector<std::unique_ptr<ExternalDeclarator>> declarators) {
  auto node = make<ExternalStatement>();
  fill(node->declarators, std::move(declarators));
  ZORV_LINKED(node);
}

std::unique_ptr<ImportStatement> SyntaxTreeDelegate::createImportStatement(std::unique_ptr<Expression> expression) {
  auto node = make<ImportStatement>();
  fill(node->expression, std::move(expression));
  ZORV_LINKED(node);
}

std::unique_ptr<ExportStatement> SyntaxTreeDelegate::createExportStatement(std::unique_ptr<Expression> expression) {
  auto node = make<ExportStatement>();
  fill(node->expression, std::move(expression));
  ZORV_LINKED(node);
}

// The direction is a plain value and needs no linking; the parameters and the body are the
// children.
std::unique_ptr<ConversionRule> SyntaxTreeDelegate::createConversionRule(ConversionRule::Direction direction,
                                                                         std::vector<std::unique_ptr<Parameter>> params,
                                                                         std::unique_ptr<BlockStatement> body) {
  auto node = make<ConversionRule>();
  node->direction = direction;
  fill(node->params, std::move(params));
  fill(node->body, std::move(body));
  ZORV_LINKED(node);
}

// ---- Expressions ----

std::unique_ptr<GenericInstantiation> SyntaxTreeDelegate::createGenericInstantiation(
    std::unique_ptr<Expression> expression, std::vector<std::unique_ptr<Type>> arguments) {
  // Read before the vector is moved, as in createGenericInstantiationType; otherwise the list of
  // variances could come out empty.
  const size_t count = arguments.size();
  return createGenericInstantiation(std::move(expression), std::move(arguments), noVariances(count));
}

// The counterpart of createGenericInstantiationType for use inside an expression: what is
// instantiated is an Expression here, not a Type. Again one variance is expected per argument.
std::unique_ptr<GenericInstantiation> SyntaxTreeDelegate::createGenericInstantiation(
    std::unique_ptr<Expression> expression, std::vector<std::unique_ptr<Type>> arguments,
    std::vector<VarianceKind> variances) {
  auto node = make<GenericInstantiation>();
  fill(node->arguments, std::move(arguments));
  fill(node->variances, std::move(variances));
  fill(node->expression, std::move(expression));
  ZORV_LINKED(node);
}

std::unique_ptr<CastExpression> SyntaxTreeDelegate::createCastExpression(std::unique_ptr<Type> type,
                                                                         std::unique_ptr<Expression> expression) {
  auto node = make<CastExpression>();
  fill(node->type, std::move(type));
  fill(node->expression, std::move(expression));
  ZORV_LINKED(node);
}

std::unique_ptr<SuperExpression> SyntaxTreeDelegate::createSuperExpression() { return make<SuperExpression>(); }

std::unique_ptr<ArrayExpression> SyntaxTreeDelegate::createArrayExpression(
    std::vector<std::unique_ptr<Expression>> elements) {
  auto node = make<ArrayExpression>();
  fill(node->elements, std::move(elements));
  ZORV_LINKED(node);
}

// The kind is stored as text and is not checked against a list of known kinds, so a misspelled one
// would go unnoticed here.
std::unique_ptr<Property> SyntaxTreeDelegate::createProperty(const std::string& kind, std::unique_ptr<Expression> key,
                                                             std::unique_ptr<Expression> value) {
  auto node = make<Property>();
  fill(node->kind, kind);
  fill(node->key, std::move(key));
  fill(node->value, std::move(value));
  ZORV_LINKED(node);
}

std::unique_ptr<ObjectExpression> SyntaxTreeDelegate::createObjectExpression(
    std::vector<std::unique_ptr<Property>> properties) {
  auto node = make<ObjectExpression>();
  fill(node->properties, std::move(properties));
  ZORV_LINKED(node);
}

std::unique_ptr<FunctionExpression> SyntaxTreeDelegate::createFunctionExpression(
    std::unique_ptr<Type> returnType, std::unique_ptr<Identifier> id, std::vector<std::unique_ptr<Parameter>> params,
    std::unique_ptr<BlockStatement> body) {
  auto node = make<FunctionExpression>();
  fill(node->returnType, std::move(returnType));
  fill(node->id, std::move(id));
  fill(node->params, std::move(params));
  fill(node->body, std::move(body));
  // The name may be missing, so it is tested first. The test has to look at node->id, since the
  // parameter id was already given up to fill. The name introduces the function and does not refer
  // to one, so it is marked as no reference.
  if (node->id) node->id->setReference(false);
  ZORV_LINKED(node);
}

// The inner expression gets a node around it and is not simply returned, so the tree can still
// tell a grouped expression from a bare one.
std::unique_ptr<GroupExpression> SyntaxTreeDelegate::createGroupExpression(std::unique_ptr<Expression> expression) {
  auto node = make<GroupExpression>();
  fill(node->expression, std::move(expression));
  ZORV_LINKED(node);
}

std::unique_ptr<SequenceExpression> SyntaxTreeDelegate::createSequenceExpression(
    std::vector<std::unique_ptr<Expression>> expressions) {
  auto node = make<SequenceExpression>();
  fill(node->expressions, std::move(expressions));
  ZORV_LINKED(node);
}

// Chooses the node class from the operator's text, which is why the result is only typed as
// Expression. Exactly "||" and "&&" give a LogicalExpression; for example "+" gives a
// BinaryExpression. Any other text also goes to BinaryExpression::opFromStr, so a new logical
// operator must be added to this test.
std::unique_ptr<Expression> SyntaxTreeDelegate::createBinaryOrLogicalExpression(const std::string& op,
                                                                                std::unique_ptr<Expression> left,
                                                                                std::unique_ptr<Expression> right) {
  if (op == "||" || op == "&&")
    return createLogicalExpression(LogicalExpression::opFromStr(op), std::move(left), std::move(right));
  return createBinaryExpression(BinaryExpression::opFromStr(op), std::move(left), std::move(right));
}

// All three parts have the same type, so a wrong order of arguments would compile and silently
// change the meaning.
std::unique_ptr<ConditionalExpression> SyntaxTreeDelegate::createConditionalExpression(
    std::unique_ptr<Expression> test, std::unique_ptr<Expression> consequent, std::unique_ptr<Expression> alternate) {
  auto node = make<ConditionalExpression>();
  fill(node->test, std::move(test));
  fill(node->consequent, std::move(consequent));
  fill(node->alternate, std::move(alternate));
  ZORV_LINKED(node);
}

std::unique_ptr<NewExpression> SyntaxTreeDelegate::createNewExpression(
    std::unique_ptr<Expression> callee, std::vector<std::unique_ptr<Expression>> arguments) {
  auto node = make<NewExpression>();
  fill(node->callee, std::move(callee));
  fill(node->arguments, std::move(arguments));
  ZORV_LINKED(node);
}

// ---- Literals and special expressions ----

std::unique_ptr<NullLiteral> SyntaxTreeDelegate::createNullLiteral() { return make<NullLiteral>(); }

std::unique_ptr<UndefinedLiteral> SyntaxTreeDelegate::createUndefinedLiteral() { return make<UndefinedLiteral>(); }

// The value and the raw source text are stored independently. Neither is derived from the other,
// so the caller must pass a pair that belongs together.
std::unique_ptr<StringLiteral> SyntaxTreeDelegate::createStringLiteral(const std::string& value,
                                                                       const std::string& raw) {
  auto node = make<StringLiteral>();
  fill(node->value, value);
  fill(node->raw, raw);
  return node;
}

// Builds both texts from the one character: 'a' gives the value "a" and the raw text "`a`". The
// character is put between the backticks as it is, with no escaping.
std::unique_ptr<CharLiteral> SyntaxTreeDelegate::createCharLiteral(char c) {
  auto node = make<CharLiteral>();
  fill(node->value, std::string(1, c));
  // The first backtick must be a std::string, because adding a char to a string literal would move
  // a pointer and not join text.
  fill(node->raw, std::string("`") + c + "`");
  return node;
}

// The number is kept as text and not converted, so "42" is stored as "42". The suffix field is
// left as it was made.
std::unique_ptr<NumericLiteral> SyntaxTreeDelegate::createNumericLiteral(const std::string& value) {
  auto node = make<NumericLiteral>();
  fill(node->value, value);
  return node;
}

std::unique_ptr<NumericLiteral> SyntaxTreeDelegate::createNumericLiteral(common::Name value) {
  auto node = make<NumericLiteral>();
  fill(node->value, value);
  return node;
}

std::unique_ptr<BooleanLiteral> SyntaxTreeDelegate::createBooleanLiteral(bool value) {
  auto node = make<BooleanLiteral>();
  node->value = value;
  return node;
}

// The code is taken by value and moved on, so a caller that passes a temporary pays for no copy.
// It is stored without being parsed.
std::unique_ptr<RawExpression> SyntaxTreeDelegate::createRawExpression(std::string code) {
  auto node = make<RawExpression>();
  fill(node->code, std::move(code));
  return node;
}

std::unique_ptr<GlrForkExpression> SyntaxTreeDelegate::createGlrForkExpression(std::unique_ptr<Expression> first,
                                                                               std::unique_ptr<Expression> second) {
  std::vector<std::unique_ptr<Expression>> readings;
  readings.reserve(2);
  readings.push_back(std::move(first));
  readings.push_back(std::move(second));
  return createGlrForkExpression(std::move(readings));
}

// Works like createGlrForkStatement, but for the alternative readings of an expression: the order
// is kept, and nested forks stay nested.
std::unique_ptr<GlrForkExpression> SyntaxTreeDelegate::createGlrForkExpression(
    std::vector<std::unique_ptr<Expression>> readings) {
  auto node = make<GlrForkExpression>();
  fill(node->readings, std::move(readings));
  ZORV_LINKED(node);
}

std::unique_ptr<IllegalExpression> SyntaxTreeDelegate::createIllegalExpression() { return make<IllegalExpression>(); }

std::ostream& operator<<(std::ostream& os, SyntaxTreeDelegate::MemExprAccessor accessor) {
  switch (accessor) {
    case SyntaxTreeDelegate::MemExprAccessor::DOT:
      return os << ".";
    case SyntaxTreeDelegate::MemExprAccessor::QUESTION_DOT:
      return os << "?.";
    case SyntaxTreeDelegate::MemExprAccessor::BRACKETS:
      return os << "[]";
  }
  // Reached only by a value outside the three cases. Leaving out a default case lets compilers
  // warn when a new accessor is added to the enum but not handled here.
  return os << "<ERROR>";
}

// ---- Literals from tokens ----

std::unique_ptr<Literal> SyntaxTreeDelegateToken::createLiteral(const LiteralText& token) {
  switch (token.type) {
    case Token::Type::BooleanLiteral:
      // The comparison is exact: only "true" gives true, and any other text in a boolean token
      // gives false.
      return createBooleanLiteral(token.value == "true");
    case Token::Type::NullLiteral:
      return createNullLiteral();
    case Token::Type::UndefinedLiteral:
      return createUndefinedLiteral();
    // The texts go straight from the token into the node, with no string between; a
    // number mostly has no suffix, and the field is empty already.
    case Token::Type::NumericLiteral: {
      auto node = make<NumericLiteral>();
      fill(node->value, token.number);
      if (!token.suffix.empty()) fill(node->suffix, token.suffix);
      return node;
    }
    case Token::Type::StringLiteral: {
      auto node = make<StringLiteral>();
      fill(node->value, token.value);
      fill(node->raw, token.raw);
      return node;
    }
    case Token::Type::CharLiteral: {
      // The raw text comes from the token, so the literal keeps the form it has there, unlike
      // createCharLiteral, which puts its own backticks around the character.
      auto node = make<CharLiteral>();
      fill(node->value, token.value);
      fill(node->raw, token.raw);
      return node;
    }
    default:
      // A token that is no literal gives null and not an error, so callers need to check the
      // result. Regular expressions do not come through this switch; they have the overload below.
      return nullptr;
  }
}

// The token must not be null, since it is read without a check. It is not deleted here and stays
// with the caller.
std::unique_ptr<Literal> SyntaxTreeDelegateToken::createLiteral(RegExpToken* token) {
  auto node = make<RegExpLiteral>();
  fill(node->pattern, token->pattern);
  fill(node->flags, token->flags);
  return node;
}

}  // namespace zorv::parser
