/*
 * Builds one sample program that covers a wide range of node kinds, and records a walk over such a
 * tree while checking it. The builder works from the leaves up, because each factory call takes
 * ownership of the finished children it is given. The recorder keeps the nodes being visited on a
 * stack: enter compares a node with the top of that stack, logs it and pushes it, and leave pops
 * it. The two calls must therefore be strictly nested, with one leave for each enter. Function
 * links need special handling on both sides, since they point at a node that another parent owns.
 */
#include "TreeFixture.h"

#include <sstream>

#include "parser/lexer/Token.h"

namespace zorv::parser::testing {

namespace {

using Access = SyntaxTreeDelegate::MemExprAccessor;

}  // namespace

// The tree only has to be well formed, not a meaningful program: "break L" stands outside the
// statement labelled L, for example. Optional parts appear both filled and null, so a walk also
// meets the gaps. WalkRecorder accepts the result only if the given factory links parents.
std::unique_ptr<Program> buildAllKinds(SyntaxTreeDelegateToken& f) {
  // These helpers make a new node on each call. A node has a single owner, so one identifier or
  // block cannot be used in two places.
  auto id = [&](const char* name) { return f.createIdentifier(name, true); };
  auto type = [&](const char* name) { return f.createIdentifierType(name, false, false); };
  auto num = [&](const char* text) { return f.createNumericLiteral(text); };
  auto block = [&]() { return f.createBlockStatement({}); };
  auto param = [&](const char* typeName, const char* name) {
    return f.createParameter(type(typeName), id(name), false);
  };
  // The initial value may be null, as for the for-each variable "v".
  auto varDecl = [&](const char* name, std::unique_ptr<Expression> init, std::unique_ptr<Type> declared) {
    return f.createVariableDeclaration(
        listOf<VariableDeclarator>(f.createVariableDeclarator(id(name), std::move(init))), std::move(declared));
  };

  // Filled by push_back because an initializer list hands out const elements, and unique_ptrs
  // cannot be copied from it.
  std::vector<std::unique_ptr<Statement>> body;
  body.push_back(f.createDocComment("doc"));
  body.push_back(f.createEmptyStatement());
  body.push_back(f.createWrongStatement());
  body.push_back(f.createDebuggerStatement());
  body.push_back(f.createExpressionStatement(
      f.createAssignmentExpression(AssignmentExpression::Op::ASSIGN, id("a"),
                                   f.createBinaryExpression(BinaryExpression::Op::ADD, id("b"), num("1")))));
  body.push_back(f.createIfStatement(
      f.createLogicalExpression(LogicalExpression::Op::AND, f.createBooleanLiteral(true), f.createNullLiteral()),
      f.createBlockStatement(listOf<Statement>(f.createBreakStatement(id("L")))), f.createContinueStatement(id("L"))));
  RegExpToken regExp("/x/g", "x", "g", 0, 4);
  // The loop factories take their arguments in source order: test before body for while, body
  // before test for do-while.
  body.push_back(f.createLabeledStatement(
      id("L"), f.createWhileStatement(f.createUnaryExpression(UnaryExpression::Op::NOT, f.createUndefinedLiteral()),
                                      f.createDoWhileStatement(f.createThrowStatement(f.createSuperExpression()),
                                                               f.createLiteral(&regExp)))));
  body.push_back(f.createWithStatement(id("o"), f.createReturnStatement(f.createStringLiteral("s", "\"s\""))));
  // The second case has a null test and no statements.
  body.push_back(f.createSwitchStatement(
      id("d"),
      listOf<SwitchCase>(f.createSwitchCase(f.createCharLiteral('x'), listOf<Statement>(f.createEmptyStatement())),
                         f.createSwitchCase(nullptr, {}))));
  body.push_back(
      f.createTryStatement(block(), listOf<CatchClause>(f.createCatchClause(param("Error", "e"), block())), block()));
  body.push_back(f.createForStatement(
      varDecl("i", num("0"), type("int")), f.createBinaryExpression(BinaryExpression::Op::LT, id("i"), id("n")),
      f.createUpdateExpression(UpdateExpression::Op::INCREMENT, id("i"), false), f.createEmptyStatement()));
  // A bare name used as loop head is wrapped in a header statement, whereas the declarations in
  // the loops around it are passed directly.
  body.push_back(f.createForInStatement(f.createForHeaderStatement(id("k")), id("obj"), f.createEmptyStatement()));
  body.push_back(f.createForEachStatement(varDecl("v", nullptr, f.createNullableType(type("int"))), id("arr"),
                                          f.createEmptyStatement()));
  // The forks are nested: the second reading of the statement fork declares a variable whose
  // initial value is itself a fork between p and q.
  body.push_back(
      f.createGlrForkStatement(f.createExpressionStatement(id("x")),
                               f.createVariableStatement(varDecl("y", f.createGlrForkExpression(id("p"), id("q")),
                                                                 f.createExistentType(type("T"))))));
  body.push_back(f.createEnumDeclaration(
      id("E"), type("int"),
      listOf<Enumerator>(f.createEnumerator(id("A"), num("1")), f.createEnumerator(id("B"), nullptr))));

  auto interfaceGenerics = std::make_unique<GenericParameterList>();
  interfaceGenerics->push_back(f.createGenericParameter(id("T"), listOf<Type>(type("C"))));
  // A modifier is a node around the thing it modifies. The tree has three: around this interface,
  // a constructor parameter and a function expression.
  body.push_back(f.createModifier<StatementModifier>(
      Modifiers::PUBLIC,
      f.createInterfaceDeclaration(
          id("I"), listOf<Statement>(f.createFunctionDeclaration(type("void"), id("m"), {}, nullptr, nullptr)),
          listOf<Type>(type("Base")), std::move(interfaceGenerics))));

  // The method gets two separate generic lists with different names, U and W, so that a walk shows
  // which list is which.
  auto functionGenerics = std::make_unique<GenericParameterList>();
  functionGenerics->push_back(f.createGenericParameter(id("U"), {}));
  auto externalGenerics = std::make_unique<GenericParameterList>();
  externalGenerics->push_back(f.createGenericParameter(id("W"), {}));
  auto callback =
      f.createCallbackType(type("void"), listOf<Type>(type("int")), listOf<Identifier>(id("cb0")), -1, nullptr);
  auto method = f.createFunctionDeclarationWithExternalGenericConstraint(
      f.createArrayType(type("int"), 1, VarianceKind::NONE), id("f"),
      listOf<Parameter>(f.createParameter(std::move(callback), id("cb"), false)),
      f.createBlockStatement(listOf<Statement>(f.createExpressionStatement(f.createCallExpression(
          f.createMemberExpression(Access::DOT, f.createThisExpression(), id("g")),
          listOf<Expression>(f.createCastExpression(
              f.createMemberedType(type("M"), f.createIdentifierType("N", false, true)), id("z"))))))),
      std::move(functionGenerics), std::move(externalGenerics));
  // Made directly, without the factory. The target is only pointed at, not owned: the method
  // belongs to the class, and moving its unique_ptr below leaves the node's address unchanged. The
  // address must be read before that move.
  auto link = std::make_unique<FunctionDeclarationLink>();
  link->target = method.get();
  std::vector<std::unique_ptr<Statement>> members;
  members.push_back(f.createConstructorDeclaration(
      listOf<Parameter>(f.createModifier<ParameterModifier>(Modifiers::FINAL, param("int", "p0"))), block()));
  members.push_back(std::move(method));
  members.push_back(std::move(link));
  members.push_back(
      f.createConversionRule(ConversionRule::Direction::EXPORT, listOf<Parameter>(param("int", "v0")), block()));
  body.push_back(f.createClassDeclaration(
      id("K"), std::move(members),
      listOf<Type>(f.createGenericInstantiationType(type("List"), listOf<Type>(type("int")))), nullptr));

  body.push_back(f.createModuleDeclaration(
      false, id("Mod"),
      listOf<Statement>(
          f.createExternalStatement(listOf<ExternalDeclarator>(f.createExternalDeclarator(id("ext"), nullptr))),
          f.createImportStatement(f.createMemberExpression(Access::DOT, id("a"), id("b"))),
          f.createExportStatement(id("c")))));

  // One sequence collects the expression kinds not placed elsewhere. The null array element must
  // be skipped by a walk, as enter dereferences its node at once.
  body.push_back(f.createExpressionStatement(f.createSequenceExpression(listOf<Expression>(
      f.createArrayExpression(listOf<Expression>(id("a1"), nullptr)),
      f.createObjectExpression(listOf<Property>(f.createProperty("init", id("k"), num("1")))),
      f.createModifier<ExpressionModifier>(Modifiers::STATIC,
                                           f.createFunctionExpression(type("void"), id("fe"), {}, block())),
      f.createGroupExpression(id("g")), f.createNewExpression(id("C"), listOf<Expression>(id("arg"))),
      f.createConditionalExpression(id("t"), id("c"), id("a")),
      f.createGenericInstantiation(id("gen"), listOf<Type>(type("int"))), f.createRawExpression("1"),
      f.createIllegalExpression()))));

  return f.createProgram(std::move(body), std::make_shared<std::string>("all.zorv"), {});
}

// Faults are collected as text, not asserted, so a single walk reports all of them. The node must
// not be null, and the checks have to run before the push, while the top of the stack is still the
// enclosing node.
void WalkRecorder::enter(Node* node, const char* visitedAs, uint32_t id) {
  std::ostringstream fault;
  if (node->getAstNodeName() != visitedAs) fault << visitedAs << " visit reached by " << node->getAstNodeName() << "; ";
  if (node->kindId != id) fault << visitedAs << " has kindId " << node->kindId << "; ";
  // A node reached through a link has its class as parent and not the link, so the parent check is
  // waived for it. Its children are checked as usual.
  const bool linkTarget = !ancestors.empty() && isa<FunctionDeclarationLink>(ancestors.back());
  // The root of a walk must have no parent.
  Node* expectedParent = ancestors.empty() ? nullptr : ancestors.back();
  if (!linkTarget && node->parent != expectedParent) fault << visitedAs << " has a wrong parent; ";
  if (!fault.str().empty()) faults.push_back(fault.str());

  if (!walk.empty()) walk += ' ';
  // Identifiers and identifier types are logged with their names, as in "id:K" or "type:List", so
  // that swapped children show up in the text; other nodes log only their kind.
  if (auto* identifier = dynamic_cast<Identifier*>(node))
    walk += "id:" + identifier->name;
  else if (auto* identifierType = dynamic_cast<IdentifierType*>(node))
    walk += "type:" + identifierType->name;
  else
    walk += visitedAs;
  kindsSeen.insert(id);
  // Raised before the test below, so the target itself and everything under it stay out of
  // ownNodes. The link is still listed, and method f is listed once, from its place in the class.
  // A counter also copes with a link inside a link target.
  if (linkTarget) ++insideLink;
  if (insideLink == 0) ownNodes.push_back(node);
  ancestors.push_back(node);
}

// Needs an earlier enter that is still open, since back() on an empty stack is undefined.
void WalkRecorder::leave() {
  Node* node = ancestors.back();
  ancestors.pop_back();
  // Tested after the pop, when the top is again the node that enter saw, so the counter falls
  // exactly where it rose.
  if (!ancestors.empty() && isa<FunctionDeclarationLink>(ancestors.back())) --insideLink;
  (void)node;
}

}  // namespace zorv::parser::testing
