/*
 * Builds one hand-made syntax tree and turns trees into indented text, a set of kind IDs or a list
 * of wrong parent links. The tree grows bottom-up: a factory makes each node, and ownership moves
 * upward through unique_ptr until a Program holds the whole. Two visitors walk a finished tree,
 * and both generate one visit overload per node kind from the same macro list. Printer tracks only
 * its depth, while ParentChecker keeps the path of ancestors. The free functions at the end create
 * a fresh visitor for every call, so no state passes from one walk to the next.
 */
#include "ArchiveFixture.h"

#include <sstream>

#include "parser/ast/Visitor.h"
#include "parser/lexer/Token.h"

namespace zorv::parser::testing {

namespace {

using Access = SyntaxTreeDelegate::MemExprAccessor;

// Keeps a null list apart from an empty one: null gives "generics:none", a list without entries
// gives "generics:0". Both forms occur in the tree, so a reader that turns one into the other
// changes the text.
std::string genericsText(const GenericParameterList* list) {
  return list ? "generics:" + std::to_string(list->size()) : "generics:none";
}

// The scalar fields of a node, as text; nodes without any give "".
std::string describe(const Node*) { return ""; }
// The path is a pointer and may be null, so it is tested before it is read.
std::string describe(const Program* n) { return n->path ? "path=" + *n->path : "path=none"; }
std::string describe(const Identifier* n) { return n->name + (n->isReference() ? " ref" : ""); }
std::string describe(const IdentifierType* n) {
  return n->name + (n->isBuiltIn() ? " builtin" : "") + (n->isMemberName() ? " member" : "");
}
std::string describe(const ArrayType* n) {
  return "dims=" + std::to_string(n->dimensions) + " " + to_string(n->variance);
}
// A null name prints as "_" so that the later names keep their position. With variadicIndex 1 and
// the names cb0 and null the text is "variadic=1 names=cb0,_,".
std::string describe(const CallbackType* n) {
  std::string text = "variadic=" + std::to_string(n->variadicIndex) + " names=";
  for (const auto& name : n->cbParamNames) text += (name ? name->name.str() : "_") + ",";
  return text;
}
// The variances are stored beside the type arguments and are not nodes, so no visit would show
// them. Each one ends with a comma, which makes the count visible too.
std::string variancesText(const GenericInstantiationArguments* n) {
  std::string text = "variances=";
  for (VarianceKind variance : n->variances) text += to_string(variance) + ",";
  return text;
}
std::string describe(const GenericInstantiationType* n) { return variancesText(n); }
std::string describe(const GenericInstantiation* n) { return variancesText(n); }
std::string describe(const FormalParameter* n) { return n->isVariadic ? "variadic" : ""; }
std::string describe(const DocComment* n) { return n->text; }
// Puts a missing else branch on the statement's own line, where it would otherwise show only as
// one child fewer.
std::string describe(const IfStatement* n) { return n->alternate ? "" : "no-else"; }
// A modifier prints as its number, so a value without a named enumerator would still be visible.
std::string describe(const StatementModifier* n) { return std::to_string(static_cast<uint32_t>(n->modifier)); }
std::string describe(const ExpressionModifier* n) { return std::to_string(static_cast<uint32_t>(n->modifier)); }
std::string describe(const ParameterModifier* n) { return std::to_string(static_cast<uint32_t>(n->modifier)); }
std::string describe(const ModuleDeclaration* n) { return n->wrapsNestedModule ? "wraps" : ""; }
std::string describe(const InterfaceDeclaration* n) { return genericsText(n->genericParams.get()); }
std::string describe(const ClassDeclaration* n) { return genericsText(n->genericParams.get()); }
// Shared by both function kinds. With both lists and the body null it gives "generics:none
// external-generics:none no-body", so each absence is stated.
std::string functionText(const Function* n) {
  return genericsText(n->genericParams.get()) + " external-" + genericsText(n->externalGenericParams.get()) +
         (n->body ? "" : " no-body");
}
std::string describe(const FunctionDeclaration* n) { return functionText(n); }
std::string describe(const FunctionExpression* n) { return functionText(n); }
std::string describe(const ConversionRule* n) { return to_string(n->direction); }
std::string describe(const Property* n) { return n->kind; }
// The size counts null entries as well: the elements a1 and null give "length=2" although only one
// of them is a node.
std::string describe(const ArrayExpression* n) { return "length=" + std::to_string(n->elements.size()); }
std::string describe(const UnaryExpression* n) { return n->opAsStr(); }
std::string describe(const BinaryExpression* n) { return n->opAsStr(); }
std::string describe(const AssignmentExpression* n) { return n->opAsStr(); }
std::string describe(const UpdateExpression* n) { return n->opAsStr() + (n->prefix ? " prefix" : ""); }
std::string describe(const LogicalExpression* n) { return n->opAsStr(); }
// Safe access that is not computed gives " safe" with its leading blank, so the printed line has
// two blanks after the kind. Plain access gives "" and adds nothing.
std::string describe(const MemberExpression* n) {
  return std::string(n->computed ? "computed" : "") + (n->safeNavigation ? " safe" : "");
}
std::string describe(const RegExpLiteral* n) { return n->pattern + " " + n->flags; }
// Value and raw text are printed unescaped. A value that contains a newline therefore splits its
// node's entry over two output lines, so output lines must not be counted as nodes.
std::string describe(const StringLiteral* n) { return n->value + " raw=" + n->raw; }
std::string describe(const CharLiteral* n) { return n->value + " raw=" + n->raw; }
std::string describe(const NumericLiteral* n) { return n->value + " suffix=" + n->suffix; }
std::string describe(const BooleanLiteral* n) { return n->value ? "true" : "false"; }
std::string describe(const RawExpression* n) { return n->code; }

// Walks a tree in the visitor's order and, where that walk leaves things out, also
// the callback parameter names and the external generic constraints.
class Printer : public VisitorVisitChildrenByDefault {
 public:
// Because K is the static type here, overload resolution picks the describe and extra that fit the
// kind best and falls back to the Node versions. A scalar field added to a node class stays out of
// the text until a describe overload prints it. The extra call must come before the depth drops,
// so that what it prints is indented like the children.
#define ZORV_PRINT_VISIT(K, ...) \
  void visit(K* node) override { \
    line(#K, describe(node));    \
    kinds.insert(node->kindId);  \
    ++depth;                     \
    visitChildren(node);         \
    extra(node);                 \
    --depth;                     \
  }
  ZORV_AST_NODE_KINDS(ZORV_PRINT_VISIT)
#undef ZORV_PRINT_VISIT

  std::ostringstream out;
  // Filled during the walk, including nodes reached only through extra; duplicates collapse in the
  // set.
  std::set<uint32_t> kinds;

 private:
  // Two blanks per level, so a node at depth 2 starts after four. Empty details leave no trailing
  // blank.
  void line(const char* kind, const std::string& details) {
    out << std::string(depth * 2, ' ') << kind;
    if (!details.empty()) out << ' ' << details;
    out << '\n';
  }

  void extra(Node*) {}
  // Null names are skipped here because describe has already marked their place with "_".
  void extra(CallbackType* node) {
    for (auto& name : node->cbParamNames)
      if (name) visit(name.get());
  }
  // The "where" line is not a node. It separates the external constraints from the function's own
  // children, which could otherwise hold the same kind of node at the same depth.
  void externalConstraints(Function* node) {
    if (!node->externalGenericParams) return;
    line("where", "");
    for (auto& param : *node->externalGenericParams)
      if (param) visit(param.get());
  }
  void extra(FunctionDeclaration* node) { externalConstraints(node); }
  void extra(FunctionExpression* node) { externalConstraints(node); }

  size_t depth = 0;
};

// Compares each node's stored parent with the node from which the walk actually reached it. A node
// is pushed only after its own check and popped after its children and extras, so the top of the
// stack is the holder of whatever is visited next.
class ParentChecker : public VisitorVisitChildrenByDefault {
 public:
#define ZORV_CHECK_VISIT(K, ...) \
  void visit(K* node) override { \
    check(node, #K);             \
    ancestors.push_back(node);   \
    visitChildren(node);         \
    extra(node);                 \
    ancestors.pop_back();        \
  }
  ZORV_AST_NODE_KINDS(ZORV_CHECK_VISIT)
#undef ZORV_CHECK_VISIT

  std::vector<std::string> faults;

 private:
  // The stack is empty only for the node where the walk starts, whose parent must then be null. A
  // mismatch is recorded and the walk goes on, so one run gathers the faults of the whole tree.
  void check(Node* node, const char* kind) {
    Node* expected = ancestors.empty() ? nullptr : ancestors.back();
    if (node->parent != expected) faults.push_back(std::string(kind) + " has a wrong parent");
  }
  void extra(Node*) {}
  void extra(CallbackType* node) {
    for (auto& name : node->cbParamNames)
      if (name) visit(name.get());
  }

  // Non-owning pointers; the tree must outlive the walk.
  std::vector<Node*> ancestors;
};

}  // namespace

// The order of the push_back calls is the order of the statements in the program and so in the
// printed text. Changing it changes the output of printTree.
std::unique_ptr<Program> buildArchiveTree() {
  // The parent links that parentFaults checks depend on this option.
  SyntaxTreeDelegateToken f(common::EnumBitSet<SyntaxTreeDelegate::Options>{SyntaxTreeDelegate::Options::LINK_PARENTS});
  // The two identifier helpers differ only in the reference flag, which printTree shows as " ref".
  // Uses of a name take ref, and names being declared take decl.
  auto ref = [&](const char* name) { return f.createIdentifier(name, true); };
  auto decl = [&](const char* name) { return f.createIdentifier(name, false); };
  auto type = [&](const char* name) { return f.createIdentifierType(name, false, false); };
  auto builtIn = [&](const char* name) { return f.createIdentifierType(name, true, false); };
  auto num = [&](const char* text) { return f.createNumericLiteral(text); };
  auto block = [&](std::vector<std::unique_ptr<Statement>> body) { return f.createBlockStatement(std::move(body)); };
  auto param = [&](std::unique_ptr<Type> t, const char* name, bool variadic) {
    return f.createParameter(std::move(t), decl(name), variadic);
  };
  // Both init and declared may be null for a variable without an initialiser or a declared type.
  auto varDecl = [&](const char* name, std::unique_ptr<Expression> init, std::unique_ptr<Type> declared) {
    return f.createVariableDeclaration(
        listOf<VariableDeclarator>(f.createVariableDeclarator(decl(name), std::move(init))), std::move(declared));
  };
  // The parameter is linked to no owner yet, since the list exists before the node that will hold
  // it.
  auto generics = [&](const char* name, std::vector<std::unique_ptr<Type>> constraints) {
    auto list = std::make_unique<GenericParameterList>();
    list->push_back(f.createGenericParameter(decl(name), std::move(constraints)));
    return list;
  };

  std::vector<std::unique_ptr<Statement>> body;
  // The last two bytes lie outside ASCII, so the text also exercises multi-byte characters.
  body.push_back(f.createDocComment("doc \xC3\xBC"));
  body.push_back(f.createEmptyStatement());
  body.push_back(f.createWrongStatement());
  body.push_back(f.createDebuggerStatement());

  auto fraction = num("1.5");
  // The helper passes only the digits, so the suffix is set afterwards, before the node is moved
  // into the expression.
  fraction->suffix = "d";
  body.push_back(f.createExpressionStatement(f.createAssignmentExpression(
      AssignmentExpression::Op::SHR_ASSIGN, ref("a"),
      f.createBinaryExpression(BinaryExpression::Op::INSTANCEOF, ref("b"), std::move(fraction)))));
  body.push_back(f.createIfStatement(
      f.createLogicalExpression(LogicalExpression::Op::OR, f.createBooleanLiteral(true), f.createNullLiteral()),
      block(listOf<Statement>(f.createBreakStatement(ref("L")))), f.createContinueStatement(ref("L"))));
  // A named local because createLiteral takes its address, so the token has to live through that
  // call. The text is six characters long, matching the 0 and 6.
  RegExpToken regExp("/x+/gi", "x+", "gi", 0, 6);
  body.push_back(f.createLabeledStatement(
      decl("L"),
      f.createWhileStatement(
          f.createUnaryExpression(UnaryExpression::Op::TYPEID, f.createUndefinedLiteral()),
          f.createDoWhileStatement(f.createThrowStatement(f.createSuperExpression()), f.createLiteral(&regExp)))));
  body.push_back(f.createWithStatement(ref("o"), f.createReturnStatement(f.createStringLiteral("s\n", "\"s\\n\""))));
  // The second case has a null test and no statements, next to a case that has both.
  body.push_back(f.createSwitchStatement(
      ref("d"),
      listOf<SwitchCase>(f.createSwitchCase(f.createCharLiteral('x'), listOf<Statement>(f.createEmptyStatement())),
                         f.createSwitchCase(nullptr, {}))));
  body.push_back(f.createTryStatement(
      block({}), listOf<CatchClause>(f.createCatchClause(param(type("Error"), "e", false), block({}))), block({})));
  body.push_back(f.createForStatement(
      varDecl("i", num("0"), builtIn("int")), f.createBinaryExpression(BinaryExpression::Op::LT, ref("i"), ref("n")),
      f.createUpdateExpression(UpdateExpression::Op::DECREMENT, ref("i"), true), f.createEmptyStatement()));
  body.push_back(f.createForInStatement(f.createForHeaderStatement(ref("k")), ref("obj"), f.createEmptyStatement()));
  body.push_back(f.createForEachStatement(varDecl("v", nullptr, f.createNullableType(builtIn("int"))), ref("arr"),
                                          f.createEmptyStatement()));
  body.push_back(
      f.createGlrForkStatement(f.createExpressionStatement(ref("x")),
                               f.createVariableStatement(varDecl("y", f.createGlrForkExpression(ref("p"), ref("q")),
                                                                 f.createExistentType(type("T"))))));
  // B has a null initialiser, so enumerators with and without a value both occur.
  body.push_back(f.createEnumDeclaration(
      decl("E"), builtIn("int"),
      listOf<Enumerator>(f.createEnumerator(decl("A"), num("1")), f.createEnumerator(decl("B"), nullptr))));

  body.push_back(f.createModifier<StatementModifier>(
      Modifiers::PROTECTED,
      f.createInterfaceDeclaration(
          decl("I"), listOf<Statement>(f.createFunctionDeclaration(builtIn("void"), decl("m"), {}, nullptr, nullptr)),
          listOf<Type>(type("Base")), generics("T", listOf<Type>(type("C"), type("D"))))));

  // Two parameter types but only one name: the null entry keeps the names aligned with the types.
  // The callback and the method are built ahead of the class and moved in, which leaves these
  // variables empty.
  auto callback = f.createCallbackType(builtIn("void"), listOf<Type>(builtIn("int"), builtIn("string")),
                                       listOf<Identifier>(decl("cb0"), nullptr), 1, nullptr);
  // U is the method's own parameter and has no constraints, while W goes into the external list
  // with X. The two lists differ in content, so swapping them would show in the text.
  auto method = f.createFunctionDeclarationWithExternalGenericConstraint(
      f.createArrayType(builtIn("int"), 2, VarianceKind::COVARIANCE), decl("f"),
      listOf<Parameter>(param(std::move(callback), "cb", false)),
      block(listOf<Statement>(f.createExpressionStatement(f.createCallExpression(
          f.createMemberExpression(Access::QUESTION_DOT, f.createThisExpression(), decl("g")),
          listOf<Expression>(f.createCastExpression(
              f.createMemberedType(type("M"), f.createIdentifierType("N", false, true)), ref("z"))))))),
      generics("U", {}), generics("W", listOf<Type>(type("X"))));
  std::vector<std::unique_ptr<Statement>> members;
  members.push_back(f.createConstructorDeclaration(
      listOf<Parameter>(f.createModifier<ParameterModifier>(Modifiers::FINAL, param(builtIn("int"), "p0", true))),
      block({})));
  members.push_back(std::move(method));
  members.push_back(f.createConversionRule(ConversionRule::Direction::IMPORT,
                                           listOf<Parameter>(param(builtIn("external"), "v0", false)), block({})));
  body.push_back(f.createClassDeclaration(
      decl("K"), std::move(members),
      listOf<Type>(f.createGenericInstantiationType(type("List"), listOf<Type>(builtIn("int")),
                                                    std::vector<VarianceKind>{VarianceKind::CONTRAVARIANCE})),
      nullptr));
  // Passes an empty generic list, whereas class K above passes null; this is the pair that
  // genericsText tells apart.
  body.push_back(f.createClassDeclaration(decl("Empty"), {}, {}, std::make_unique<GenericParameterList>()));

  // The outer and inner modules take opposite flags, so both values are present.
  body.push_back(f.createModuleDeclaration(
      true, decl("Outer"),
      listOf<Statement>(f.createModuleDeclaration(
          false, decl("Inner"),
          listOf<Statement>(
              f.createExternalStatement(listOf<ExternalDeclarator>(f.createExternalDeclarator(decl("ext"), num("2")))),
              f.createImportStatement(f.createMemberExpression(Access::DOT, ref("a"), decl("b"))),
              f.createExportStatement(ref("c")))))));

  auto functionExpression = f.createFunctionExpression(builtIn("void"), decl("fe"), {}, block({}));
  functionExpression->genericParams = generics("V", {});
  // The list is attached after the factory call, so the parameter's parent is set by hand;
  // ParentChecker expects the function expression there. The raw pointer stays valid when the
  // expression is moved below, because only ownership moves and the node keeps its address.
  functionExpression->genericParams->front()->parent = functionExpression.get();
  // One sequence gathers the remaining expression kinds. The null in the array stands for an empty
  // element, and the last member access uses brackets where the earlier ones use dots.
  body.push_back(f.createExpressionStatement(f.createSequenceExpression(listOf<Expression>(
      f.createArrayExpression(listOf<Expression>(ref("a1"), nullptr)),
      f.createObjectExpression(listOf<Property>(f.createProperty("init", decl("k"), num("1")))),
      f.createModifier<ExpressionModifier>(Modifiers::STATIC, std::move(functionExpression)),
      f.createGroupExpression(ref("g")), f.createNewExpression(ref("C"), listOf<Expression>(ref("arg"))),
      f.createConditionalExpression(ref("t"), ref("c"), ref("a")),
      f.createGenericInstantiation(ref("gen"), listOf<Type>(builtIn("int"), type("S")),
                                   std::vector<VarianceKind>{VarianceKind::NONE, VarianceKind::COVARIANCE}),
      f.createRawExpression("1 + 1"), f.createIllegalExpression(),
      f.createMemberExpression(Access::BRACKETS, ref("a2"), num("0"))))));

  return f.createProgram(std::move(body), std::make_shared<std::string>("lib/all.zorv"), {});
}

// The visit methods take non-const nodes, hence the cast; Printer itself only reads the tree. A
// null program gives an empty string.
std::string printTree(const Program* program) {
  Printer printer;
  if (program) printer.visit(const_cast<Program*>(program));
  return printer.out.str();
}

// Runs the same full walk as printTree and drops the text, so both report on the same nodes. A
// null program gives an empty set.
std::set<uint32_t> kindsOf(const Program* program) {
  Printer printer;
  if (program) printer.visit(const_cast<Program*>(program));
  return printer.kinds;
}

// The program must not be null, because the check reads its parent at once. An empty result means
// that every visited node had the expected parent.
std::vector<std::string> parentFaults(Program* program) {
  ParentChecker checker;
  checker.visit(program);
  return checker.faults;
}

}  // namespace zorv::parser::testing
