/*
 * Assembles small syntax trees through one node factory and reads results back out of them. Trees
 * grow from the leaves up: each builder method takes its children by unique_ptr and returns the
 * new parent, so a subtree can be used only once, and program() makes the root. The free functions
 * then work on that root: one walk lists its nodes, and the record readers turn annotations stored
 * on the Program into plain name lists that tests can compare. entry() looks at scopes instead,
 * following a dotted path from symbol to symbol.
 */
#include "TreeBuilder.h"

#include <type_traits>

#include "common/StringUtils.h"
#include "common/TypeNames.h"
#include "parser/ast/ParserAnnotations.h"
#include "parser/ast/Visitor.h"

namespace zorv::symbol_table::testing {

using Accessor = SyntaxTreeDelegate::MemExprAccessor;

TreeBuilder::TreeBuilder() : f({SyntaxTreeDelegate::Options::LINK_PARENTS}) {}

// The flag tells a use of a name (true) from a plain name (false). The other builders choose
// between ref and name for this reason, so swapping them changes what the tree says.
std::unique_ptr<Identifier> TreeBuilder::ref(const std::string& text) { return f.createIdentifier(text, true); }
std::unique_ptr<Identifier> TreeBuilder::name(const std::string& text) { return f.createIdentifier(text, false); }

// Nests to the left: "A.B.C" becomes (A.B).C. Only the head is checked against the built-in names,
// and only the names after a dot get the last flag set. The first part is read unchecked, so the
// split must yield at least one.
std::unique_ptr<Type> TreeBuilder::type(const std::string& dotted) {
  const auto parts = common::split(dotted, '.');
  std::unique_ptr<Type> result = f.createIdentifierType(parts[0], common::type::isBuiltIn(parts[0]), false);
  for (size_t i = 1; i < parts.size(); ++i) {
    result = f.createMemberedType(std::move(result), f.createIdentifierType(parts[i], false, true));
  }
  return result;
}

std::unique_ptr<Type> TreeBuilder::generic(std::unique_ptr<Type> base, Types arguments) {
  return f.createGenericInstantiationType(std::move(base), std::move(arguments));
}

// Nests like type(): "a.b.c" becomes (a.b).c. Only a is a reference; b and c are plain names,
// since they are members of what stands before the dot.
std::unique_ptr<Expression> TreeBuilder::path(const std::string& dotted) {
  const auto parts = common::split(dotted, '.');
  std::unique_ptr<Expression> result = ref(parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    result = f.createMemberExpression(Accessor::DOT, std::move(result), name(parts[i]));
  }
  return result;
}

// Unlike a name after a dot, the key is a full expression and may hold references of its own.
std::unique_ptr<Expression> TreeBuilder::index(std::unique_ptr<Expression> object, std::unique_ptr<Expression> key) {
  return f.createMemberExpression(Accessor::BRACKETS, std::move(object), std::move(key));
}

std::unique_ptr<Expression> TreeBuilder::num(const std::string& value) { return f.createNumericLiteral(value); }

std::unique_ptr<Expression> TreeBuilder::assign(std::unique_ptr<Expression> target, std::unique_ptr<Expression> value) {
  return f.createAssignmentExpression(AssignmentExpression::Op::ASSIGN, std::move(target), std::move(value));
}

std::unique_ptr<Expression> TreeBuilder::call(std::unique_ptr<Expression> callee, Exprs arguments) {
  return f.createCallExpression(std::move(callee), std::move(arguments));
}

// An empty name gives a null identifier, that is, an anonymous function. The return type is always
// void.
std::unique_ptr<FunctionExpression> TreeBuilder::funcExpr(const std::string& fname, Params params, Stmts body) {
  return f.createFunctionExpression(type("void"), fname.empty() ? nullptr : name(fname), std::move(params),
                                    block(std::move(body)));
}

std::unique_ptr<Statement> TreeBuilder::exprStmt(std::unique_ptr<Expression> e) {
  return f.createExpressionStatement(std::move(e));
}

std::unique_ptr<Statement> TreeBuilder::var(const std::string& typeName, std::vector<std::string> names,
                                            std::unique_ptr<Expression> init) {
  std::vector<std::unique_ptr<VariableDeclarator>> declarators;
  for (const auto& n : names) {
    // The initialiser can be owned by one declarator only. With names a and b and the initialiser
    // 1, a receives it and b gets null. The type is stored once, on the declaration they share.
    declarators.push_back(f.createVariableDeclarator(name(n), std::move(init)));
    init = nullptr;
  }
  return f.createVariableStatement(f.createVariableDeclaration(std::move(declarators), type(typeName)));
}

std::unique_ptr<Statement> TreeBuilder::external(std::vector<std::string> names) {
  std::vector<std::unique_ptr<ExternalDeclarator>> declarators;
  for (const auto& n : names) declarators.push_back(f.createExternalDeclarator(name(n), nullptr));
  return f.createExternalStatement(std::move(declarators));
}

std::unique_ptr<BlockStatement> TreeBuilder::block(Stmts body) { return f.createBlockStatement(std::move(body)); }

std::unique_ptr<Statement> TreeBuilder::ifStmt(std::unique_ptr<Expression> test, std::unique_ptr<Statement> then,
                                               std::unique_ptr<Statement> otherwise) {
  return f.createIfStatement(std::move(test), std::move(then), std::move(otherwise));
}

std::unique_ptr<Statement> TreeBuilder::forStmt(std::unique_ptr<Statement> init, std::unique_ptr<Statement> body) {
  // The two parts between init and body stay null, as in "for (init; ; ) body".
  return f.createForStatement(std::move(init), nullptr, nullptr, std::move(body));
}

std::unique_ptr<Statement> TreeBuilder::tryCatch(Stmts tryBody, const std::string& paramType,
                                                 const std::string& paramName, Stmts catchBody) {
  // Exactly one catch clause is made, and its parameter is built like any other formal parameter.
  auto parameter = f.createParameter(type(paramType), name(paramName), false);
  return f.createTryStatement(block(std::move(tryBody)),
                              list<CatchClause>(f.createCatchClause(std::move(parameter), block(std::move(catchBody)))),
                              nullptr);
}

std::unique_ptr<Statement> TreeBuilder::labeled(const std::string& label, std::unique_ptr<Statement> body) {
  return f.createLabeledStatement(name(label), std::move(body));
}

// The label is a reference here, while labeled() uses a plain name because it declares the label.
std::unique_ptr<Statement> TreeBuilder::breakTo(const std::string& label) { return f.createBreakStatement(ref(label)); }

// Names inside an import are plain names, except the head, which the parser reads
// as a primary expression.
std::unique_ptr<Statement> TreeBuilder::import(const std::string& dotted) {
  return f.createImportStatement(path(dotted));
}

std::unique_ptr<Statement> TreeBuilder::fork(std::unique_ptr<Statement> first, std::unique_ptr<Statement> second) {
  // Keeps two readings of the same source under one node, the way a GLR parser records an
  // ambiguity. The fork owns both.
  return f.createGlrForkStatement(std::move(first), std::move(second));
}

std::unique_ptr<Parameter> TreeBuilder::param(const std::string& typeName, const std::string& paramName) {
  return f.createParameter(type(typeName), name(paramName), false);
}

std::unique_ptr<GenericParameterList> TreeBuilder::generics(std::vector<std::string> names) {
  // An empty list of names still gives a list object, which differs from the null that func() and
  // cls() take by default.
  auto result = std::make_unique<GenericParameterList>();
  for (const auto& n : names) result->push_back(f.createGenericParameter(name(n), {}));
  return result;
}

std::unique_ptr<Statement> TreeBuilder::func(const std::string& returnType, const std::string& fname, Params params,
                                             Stmts body, std::unique_ptr<GenericParameterList> genericParams) {
  // The body is always wrapped in a block, so a function built without statements has an empty
  // body, not a missing one.
  return f.createFunctionDeclaration(type(returnType), name(fname), std::move(params), block(std::move(body)),
                                     std::move(genericParams));
}

namespace {

// Goes through type(), so a dotted base such as "M.Base" becomes a membered type. The order of the
// bases is kept.
Types typesOf(TreeBuilder& b, const std::vector<std::string>& names) {
  Types result;
  for (const auto& n : names) result.push_back(b.type(n));
  return result;
}

}  // namespace

std::unique_ptr<Statement> TreeBuilder::cls(const std::string& cname, Stmts members, std::vector<std::string> bases,
                                            std::unique_ptr<GenericParameterList> genericParams) {
  return f.createClassDeclaration(name(cname), std::move(members), typesOf(*this, bases), std::move(genericParams));
}

std::unique_ptr<Statement> TreeBuilder::iface(const std::string& iname, Stmts members, std::vector<std::string> bases) {
  return f.createInterfaceDeclaration(name(iname), std::move(members), typesOf(*this, bases), nullptr);
}

std::unique_ptr<Statement> TreeBuilder::enm(
    const std::string& ename, std::vector<std::pair<std::string, std::unique_ptr<Expression>>> enumerators) {
  // This local vector hides the list() helper inside the method. A null value in a pair makes an
  // enumerator without an explicit value, and the enum's underlying type is always int.
  std::vector<std::unique_ptr<Enumerator>> list;
  for (auto& [n, value] : enumerators) list.push_back(f.createEnumerator(name(n), std::move(value)));
  return f.createEnumDeclaration(name(ename), type("int"), std::move(list));
}

std::unique_ptr<Statement> TreeBuilder::module(const std::string& dotted, Stmts body) {
  const auto parts = common::split(dotted, '.');
  // Works from the inside out: the last name gets the body and the flag false, and each name
  // before it becomes a wrapper with the flag true.
  std::unique_ptr<Statement> inner = f.createModuleDeclaration(false, name(parts.back()), std::move(body));
  // The test reads i before lowering it, so the unsigned counter still reaches 0. For "A.B.C" i
  // starts at 2, the body sees 1 (B) and then 0 (A), and the loop ends. A single name starts at 0
  // and gets no wrapper.
  for (size_t i = parts.size() - 1; i-- > 0;) {
    inner = f.createModuleDeclaration(true, name(parts[i]), stmts(std::move(inner)));
  }
  return inner;
}

std::unique_ptr<Statement> TreeBuilder::ctor(Params params, bool isStatic) {
  std::unique_ptr<Statement> result = f.createConstructorDeclaration(std::move(params), block({}));
  // The explicit move is required: the conditional operator would otherwise try to copy the
  // unique_ptr, which does not compile.
  return isStatic ? modified(Modifiers::STATIC, std::move(result)) : std::move(result);
}

std::unique_ptr<Statement> TreeBuilder::conversion(ConversionRule::Direction direction) {
  // Both directions get the same single int parameter and an empty body, so only the direction
  // tells two rules apart.
  return f.createConversionRule(direction, list<Parameter>(param("int", "v")), block({}));
}

std::unique_ptr<Statement> TreeBuilder::modified(Modifiers modifier, std::unique_ptr<Statement> statement) {
  // The modifier becomes the outer node and owns the statement, so a declaration built this way
  // sits one level deeper in the tree.
  return f.createModifier<StatementModifier>(modifier, std::move(statement));
}

std::unique_ptr<Program> TreeBuilder::program(Stmts body) {
  return f.createProgram(std::move(body), std::make_shared<std::string>("test.zorv"), {});
}

namespace {

// Lists a node before its children, so parents come ahead of what they contain. The macro
// generates one override per node kind, and a kind added to the central list is collected without
// a change here.
class Collector : public VisitorVisitChildrenByDefault {
 public:
// A link's target is declared elsewhere in the tree and is listed there.
#define ZORV_COLLECT(K, ...)                                                        \
  void visit(K* node) override {                                                    \
    nodes.push_back(node);                                                          \
    if constexpr (!std::is_same_v<K, FunctionDeclarationLink>) visitChildren(node); \
  }
  ZORV_AST_NODE_KINDS(ZORV_COLLECT)
#undef ZORV_COLLECT

  std::vector<Node*> nodes;
};

}  // namespace

// The pointers are borrowed from the tree and are valid only while the Program lives. The program
// itself comes first.
std::vector<Node*> allNodes(Program* program) {
  Collector collector;
  collector.visit(program);
  return collector.nodes;
}

std::string nameOf(const Node* node) {
  // Each cast relies on the kind ID naming the node's concrete class. A named kind without a case
  // here yields an empty string, so nodesOf() would never find it by name.
  switch (node->kindId) {
    case Identifier::ID:
      return static_cast<const Identifier*>(node)->name;
    case IdentifierType::ID:
      return static_cast<const IdentifierType*>(node)->name;
    case ClassDeclaration::ID:
    case InterfaceDeclaration::ID:
      // Classes and interfaces share a structure base that holds the identifier, so one case
      // serves both.
      return node->asStructure()->id->name;
    case EnumDeclaration::ID:
      return static_cast<const EnumDeclaration*>(node)->id->name;
    case ModuleDeclaration::ID:
      return static_cast<const ModuleDeclaration*>(node)->id->name;
    case FunctionDeclaration::ID:
      return static_cast<const FunctionDeclaration*>(node)->id->name;
    case VariableDeclarator::ID:
      return static_cast<const VariableDeclarator*>(node)->id->name;
    case ExternalDeclarator::ID:
      return static_cast<const ExternalDeclarator*>(node)->id->name;
    case FormalParameter::ID:
      return static_cast<const FormalParameter*>(node)->id->name;
    case Enumerator::ID:
      return static_cast<const Enumerator*>(node)->id->name;
    case GenericParameter::ID:
      return static_cast<const GenericParameter*>(node)->id->name;
    case LabeledStatement::ID:
      return static_cast<const LabeledStatement*>(node)->label->name;
    default:
      return {};
  }
}

// A template because the records hold different node types. The result follows the set's own
// iteration order, which the tests can therefore check.
template <class Set>
std::vector<std::string> namesIn(const Set& set) {
  std::vector<std::string> result;
  for (const auto* node : set) result.push_back(node->name);
  return result;
}

std::vector<std::string> relocatedIds(Program* program) {
  auto* record = program->getAnnotation<annotation::RelocateInfo>();
  // A missing record and an empty one both give an empty list, so a test cannot tell them apart
  // through these readers.
  return record ? namesIn(record->identifiersToRelocate) : std::vector<std::string>{};
}

std::vector<std::string> relocatedTypes(Program* program) {
  auto* record = program->getAnnotation<annotation::RelocateInfo>();
  return record ? namesIn(record->identifierTypesToRelocate) : std::vector<std::string>{};
}

std::vector<std::string> conflictNames(Program* program) {
  auto* record = program->getAnnotation<annotation::NodeToCheckForConflict>();
  return record ? namesIn(record->identifiers) : std::vector<std::string>{};
}

std::vector<std::string> inheritanceList(Program* program) {
  std::vector<std::string> result;
  if (auto* list = annotation::getClassesToLookupInheritance(program)) {
    // An entry whose kind has no name still adds an empty string, so the length matches the
    // record.
    for (Declaration* d : *list) result.push_back(nameOf(d));
  }
  return result;
}

// For "C.f" it finds C in the given scope, moves to C's scope and finds f there. It returns null
// as soon as a part is missing or there is no scope left to search, which includes a null starting
// scope.
std::shared_ptr<Symbol> entry(const std::shared_ptr<Scope>& scope, const std::string& dotted) {
  std::shared_ptr<Symbol> found;
  auto current = scope;
  for (const auto& part : common::split(dotted, '.')) {
    if (!current) return nullptr;
    found = current->lookupLocally(part);
    if (!found) return nullptr;
    const auto k = found->kind;
    // The range test depends on the enumerator order: MODULE, CLASS, INTERFACE and ENUM are
    // neighbours, 3 to 6. Other kinds clear the scope, which is fine for the last part but ends
    // the search if another follows. A module is entered through its own scope, not its merged
    // one.
    current = k >= Symbol::Kind::MODULE && k <= Symbol::Kind::ENUM ? found->asMembered()->scope : nullptr;
  }
  return found;
}

}  // namespace zorv::symbol_table::testing
