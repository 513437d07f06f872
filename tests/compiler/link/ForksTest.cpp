#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/CastGlrResolver.h"
#include "compiler/link/Linker.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/ParserAnnotations.h"
#include "parser/ast/Visitor.h"
#include "support/Compilation.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Compilation;
using Strings = std::vector<std::string>;

// The direct children of a node, in the order the visitor framework walks them.
class ChildLister : public Visitor {
 public:
#define ZORV_LIST_CHILD(K, ...)  \
  void visit(K* node) override { \
    if (!started) {              \
      started = true;            \
      visitChildren(node);       \
    } else {                     \
      children.push_back(node);  \
    }                            \
  }
  ZORV_AST_NODE_KINDS(ZORV_LIST_CHILD)
#undef ZORV_LIST_CHILD

  bool started = false;
  std::vector<Node*> children;
};

std::string print(const Node* node);

template <class List>
std::string list(const List& nodes, const char* separator = ",") {
  std::string out;
  for (const auto& node : nodes) out += (out.empty() ? "" : separator) + print(node.get());
  return out;
}

// One line per tree: "(a - 1)", "Cast(T,e)", "G(e)" a group, "f(a)", "a.b", "a[b]",
// "Var(type;a=1)", "e;", "{...}", "Fn(f{...})", "Class(A{...})", "Fork[a | b]";
// other nodes print their class name over their children.
std::string print(const Node* node) {
  if (node == nullptr) return "-";
  switch (node->kindId) {
    case Program::ID:
      return list(static_cast<const Program*>(node)->body, " ");
    case Identifier::ID:
      return static_cast<const Identifier*>(node)->name;
    case IdentifierType::ID:
      return static_cast<const IdentifierType*>(node)->name;
    case MemberedType::ID: {
      auto* type = static_cast<const MemberedType*>(node);
      return print(type->object.get()) + "." + print(type->member.get());
    }
    case GenericInstantiationType::ID: {
      auto* type = static_cast<const GenericInstantiationType*>(node);
      return print(type->genericType.get()) + "<" + list(type->arguments) + ">";
    }
    case 82:  // ExistentType
      return print(static_cast<const ExistentType*>(node)->type.get()) + "+";
    case NumericLiteral::ID:
      return static_cast<const NumericLiteral*>(node)->value;
    case ExpressionStatement::ID:
      return print(static_cast<const ExpressionStatement*>(node)->expression.get()) + ";";
    case VariableStatement::ID: {
      auto* declaration = static_cast<const VariableStatement*>(node)->declaration.get();
      std::string out = "Var(" + print(declaration->type.get()) + ";";
      for (size_t i = 0; i < declaration->declarators.size(); ++i) {
        const auto& declarator = *declaration->declarators[i];
        out += (i > 0 ? "," : "") + print(declarator.id.get());
        if (declarator.init) out += "=" + print(declarator.init.get());
      }
      return out + ")";
    }
    case BlockStatement::ID:
      return "{" + list(static_cast<const BlockStatement*>(node)->body, " ") + "}";
    case FunctionDeclaration::ID: {
      auto* function = static_cast<const FunctionDeclaration*>(node);
      return "Fn(" + print(function->id.get()) + "(" + list(function->params) + ")" + print(function->body.get()) + ")";
    }
    case FormalParameter::ID: {
      auto* parameter = static_cast<const FormalParameter*>(node);
      return print(parameter->type.get()) + " " + print(parameter->id.get());
    }
    case ClassDeclaration::ID:
      return "Class(" + print(node->asStructure()->id.get()) + "{" + list(node->asStructure()->body, " ") + "})";
    case BinaryExpression::ID: {
      auto* binary = static_cast<const BinaryExpression*>(node);
      return "(" + print(binary->left.get()) + " " + binary->opAsStr() + " " + print(binary->right.get()) + ")";
    }
    case UnaryExpression::ID: {
      auto* unary = static_cast<const UnaryExpression*>(node);
      return "(" + unary->opAsStr() + print(unary->argument.get()) + ")";
    }
    case CastExpression::ID: {
      auto* cast = static_cast<const CastExpression*>(node);
      return "Cast(" + print(cast->type.get()) + "," + print(cast->expression.get()) + ")";
    }
    case GroupExpression::ID:
      return "G(" + print(static_cast<const GroupExpression*>(node)->expression.get()) + ")";
    case CallExpression::ID: {
      auto* call = static_cast<const CallExpression*>(node);
      return print(call->callee.get()) + "(" + list(call->arguments) + ")";
    }
    case MemberExpression::ID: {
      auto* member = static_cast<const MemberExpression*>(node);
      return member->computed ? print(member->object.get()) + "[" + print(member->property.get()) + "]"
                              : print(member->object.get()) + "." + print(member->property.get());
    }
    case GlrForkStatement::ID:
      return "Fork[" + list(static_cast<const GlrForkStatement*>(node)->readings, " | ") + "]";
    case GlrForkExpression::ID:
      return "Fork[" + list(static_cast<const GlrForkExpression*>(node)->readings, " | ") + "]";
    default: {
      ChildLister lister;
      const_cast<Node*>(node)->accept(&lister);
      std::string out;
      for (const Node* child : lister.children) out += (out.empty() ? "" : ",") + print(child);
      return node->getAstNodeName() + "(" + out + ")";
    }
  }
}

// Every fork of the program gets its readings in reverse order.
void reverseForks(Program* program) {
  for (Node* node : testing::allNodes(program)) {
    if (isa<GlrForkStatement>(node)) {
      auto& readings = static_cast<GlrForkStatement*>(node)->readings;
      std::reverse(readings.begin(), readings.end());
    } else if (isa<GlrForkExpression>(node)) {
      auto& readings = static_cast<GlrForkExpression*>(node)->readings;
      std::reverse(readings.begin(), readings.end());
    }
  }
}

// The files parsed with their symbol tables; `resolve` runs the fork resolver
// through a fresh linker, as the link stage does before any name is relocated.
struct Forks {
  explicit Forks(const Strings& sources) : compilation(sources, false) {}

  std::string printed(size_t file = 0) { return print(compilation.file(file)); }

  void resolve() {
    std::vector<symbol_table::SymbolTable*> tables;
    for (const auto& program : compilation.programs) tables.push_back(program->symbolTable.get());
    Linker linker(tables, compilation.finder(), log, Linker::Opts{Linker::Opt::NO_STD_LIB});
    ICastGlrResolver::create(linker)->resolve(compilation.programs);
  }

  // The names in the program's link records: "x" an identifier to relocate, "T:x" an
  // identifier type to relocate, "D:x" a declaring identifier to check for conflicts.
  // An entry that is no longer a node of the tree prints "<dropped>" (never read).
  Strings records(size_t file = 0) {
    Program* program = compilation.file(file);
    const auto nodes = testing::allNodes(program);
    const std::unordered_set<const Node*> inTree(nodes.begin(), nodes.end());
    Strings out;
    auto add = [&](const char* prefix, const Node* node) {
      out.push_back(inTree.contains(node) ? prefix + testing::nameOf(node) : "<dropped>");
    };
    if (auto* relocate = program->getAnnotation<annotation::RelocateInfo>()) {
      for (const Identifier* identifier : relocate->identifiersToRelocate) add("", identifier);
      for (const IdentifierType* type : relocate->identifierTypesToRelocate) add("T:", type);
    }
    if (auto* conflicts = program->getAnnotation<annotation::NodeToCheckForConflict>()) {
      for (const Identifier* identifier : conflicts->identifiers) add("D:", identifier);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  Compilation compilation;
  ErrorLog log;
};

// The module that the snippets import: two classes, an interface, an enumeration, a
// static field and two functions.
const char* const LIBRARY =
    "module M {\nclass T {\nstatic int s = 1;\n}\nclass K { }\ninterface I { }\nenum E { A, B }\n"
    "int x() { return 1; }\nint v() { return 2; }\n}";

TEST(Forks, ChosenReadings) {
  struct Case {
    const char* name;
    const char* source;  // imports M when it names T, K, x or v
    const char* before;
    const char* after;
    const char* afterReversed;  // null: the order of the readings must not matter
  } cases[] = {
      {"cast to a class", "import M;\nint y = (T)(c);", "ImportStatement(M) Var(int;y=Fork[Cast(T,G(c)) | G(T)(c)])",
       "ImportStatement(M) Var(int;y=Cast(T,G(c)))", nullptr},
      // No type of any kind can be called: each of them makes the call reading fail.
      {"cast to an interface", "import M;\nint y = (I)(c);",
       "ImportStatement(M) Var(int;y=Fork[Cast(I,G(c)) | G(I)(c)])", "ImportStatement(M) Var(int;y=Cast(I,G(c)))",
       nullptr},
      {"cast of a sum to an enumeration", "import M;\nint y = (E)(c + 0);",
       "ImportStatement(M) Var(int;y=Fork[Cast(E,G((c + 0))) | G(E)((c + 0))])",
       "ImportStatement(M) Var(int;y=Cast(E,G((c + 0))))", nullptr},
      {"cast to a dotted enumeration", "import M;\nint y = (M.E)(c);",
       "ImportStatement(M) Var(int;y=Fork[Cast(M.E,G(c)) | G(M.E)(c)])", "ImportStatement(M) Var(int;y=Cast(M.E,G(c)))",
       nullptr},
      {"cast to a module", "import M;\nint y = (M)(c);", "ImportStatement(M) Var(int;y=Fork[Cast(M,G(c)) | G(M)(c)])",
       "ImportStatement(M) Var(int;y=Cast(M,G(c)))", nullptr},
      {"cast to a type parameter", "U f<U>(int c) { return (U)(c); }",
       "Fn(f(int c){ReturnStatement(Fork[Cast(U,G(c)) | G(U)(c)])})", "Fn(f(int c){ReturnStatement(Cast(U,G(c)))})",
       nullptr},
      {"call of a function", "import M;\nint y = (v)(c);", "ImportStatement(M) Var(int;y=Fork[Cast(v,G(c)) | G(v)(c)])",
       "ImportStatement(M) Var(int;y=G(v)(c))", nullptr},
      {"difference of a local variable", "int x = 1;\nint y = (x) - 1;",
       "Var(int;x=1) Var(int;y=Fork[Cast(x,(-1)) | (G(x) - 1)])", "Var(int;x=1) Var(int;y=(G(x) - 1))", nullptr},
      {"an unknown name does not fail its reading", "int y = (x) - 1;", "Var(int;y=Fork[Cast(x,(-1)) | (G(x) - 1)])",
       "Var(int;y=(G(x) - 1))", nullptr},
      {"dotted type through the module", "import M;\nint y = (M.T)(c);",
       "ImportStatement(M) Var(int;y=Fork[Cast(M.T,G(c)) | G(M.T)(c)])", "ImportStatement(M) Var(int;y=Cast(M.T,G(c)))",
       nullptr},
      {"a missing member fails the type", "import M;\nint y = (M.Nope)(c);",
       "ImportStatement(M) Var(int;y=Fork[Cast(M.Nope,G(c)) | G(M.Nope)(c)])",
       "ImportStatement(M) Var(int;y=G(M.Nope)(c))", nullptr},
      {"a static field is a value", "import M;\nint y = (T.s)(c);",
       "ImportStatement(M) Var(int;y=Fork[Cast(T.s,G(c)) | G(T.s)(c)])", "ImportStatement(M) Var(int;y=G(T.s)(c))",
       nullptr},
      {"instantiated class", "import M;\nint y = (T<int>)(c);",
       "ImportStatement(M) Var(int;y=Fork[Cast(T<int>,G(c)) | G(GenericInstantiation(T,int))(c)])",
       "ImportStatement(M) Var(int;y=Cast(T<int>,G(c)))", nullptr},
      {"an instantiated function fails", "import M;\nint y = (v<int>)(c);",
       "ImportStatement(M) Var(int;y=Fork[Cast(v<int>,G(c)) | G(GenericInstantiation(v,int))(c)])",
       "ImportStatement(M) Var(int;y=Cast(v<int>,G(c)))",
       "ImportStatement(M) Var(int;y=G(GenericInstantiation(v,int))(c))"},
      {"both pass: the later wins", "a < b > c;", "Fork[Var(a<b>;c) | ((a < b) > c);]", "((a < b) > c);",
       "Var(a<b>;c)"},
      {"all fail: the first stays", "import M;\nint y = (x) - K;",
       "ImportStatement(M) Var(int;y=Fork[Cast(x,(-K)) | (G(x) - K)])", "ImportStatement(M) Var(int;y=Cast(x,(-K)))",
       "ImportStatement(M) Var(int;y=(G(x) - K))"},
      {"a value is no existent type", "int a = 1;\na + b;", "Var(int;a=1) Fork[Var(a+;b) | (a + b);]",
       "Var(int;a=1) (a + b);", nullptr},
      // Neither reading sees the other's variable: T stays the class, and both fail.
      {"a sum's name is not the variable of the other reading", "import M;\nint a = 1;\na + T;",
       "ImportStatement(M) Var(int;a=1) Fork[Var(a+;T) | (a + T);]", "ImportStatement(M) Var(int;a=1) Var(a+;T)",
       "ImportStatement(M) Var(int;a=1) (a + T);"},
      {"a sum in a function body", "import M;\nvoid f() {\nint a = 1;\na + K;\n}",
       "ImportStatement(M) Fn(f(){Var(int;a=1) Fork[Var(a+;K) | (a + K);]})",
       "ImportStatement(M) Fn(f(){Var(int;a=1) Var(a+;K)})", "ImportStatement(M) Fn(f(){Var(int;a=1) (a + K);})"},
      // Every inner reading fails, yet both outer readings pass: the later outer one wins.
      {"nested forks do not fail their reading", "import M;\nint y = (T)((x) - K);",
       "ImportStatement(M) Var(int;y=Fork[Fork[Cast(T,G(Cast(x,(-K)))) | G(T)(Cast(x,(-K)))] | "
       "Fork[Cast(T,G((G(x) - K))) | G(T)((G(x) - K))]])",
       "ImportStatement(M) Var(int;y=Cast(T,G((G(x) - K))))", "ImportStatement(M) Var(int;y=G(T)(Cast(x,(-K))))"},
      {"statements in a function body and a loop header",
       "import M;\nvoid f() {\nfor (T < b > c; ;) { }\nT < y > z;\n}",
       "ImportStatement(M) Fn(f(){Fork[ForStatement(VariableDeclaration(VariableDeclarator(c),T<b>),{}) | "
       "ForStatement(ForHeaderStatement(((T < b) > c)),{})] Fork[Var(T<y>;z) | ((T < y) > z);]})",
       "ImportStatement(M) Fn(f(){ForStatement(VariableDeclaration(VariableDeclarator(c),T<b>),{}) Var(T<y>;z)})",
       nullptr},
      {"a fork inside a member access outside any fork", "import M;\nint y = ((v)(c)).length;",
       "ImportStatement(M) Var(int;y=G(Fork[Cast(v,G(c)) | G(v)(c)]).length)",
       "ImportStatement(M) Var(int;y=G(G(v)(c)).length)", nullptr},
  };
  for (const auto& c : cases) {
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", readings reversed" : ""));
      Forks forks({c.source, LIBRARY});
      if (!reversed) {
        EXPECT_EQ(forks.printed(), c.before);
      }
      if (reversed) reverseForks(forks.compilation.file());
      forks.resolve();
      EXPECT_EQ(forks.printed(), reversed && c.afterReversed != nullptr ? c.afterReversed : c.after);
      EXPECT_EQ(forks.log.getErrors().size(), 0u);
    }
  }
}

// "(n0)(…(n1)(leaf))" and "(n0)<op>(n1)<op>…<op>last" with the names that `name` gives.
template <class Name>
std::string nestedParenthesised(size_t levels, const Name& name, const std::string& leaf) {
  std::string out = leaf;
  for (size_t i = levels; i-- > 0;) out = "(" + name(i) + ")(" + out + ")";
  return out;
}
template <class Name>
std::string chainOfParenthesised(size_t terms, const Name& name, const std::string& op, const std::string& last) {
  std::string out;
  for (size_t i = 0; i < terms; ++i) out += "(" + name(i) + ")" + op;
  return out + last;
}

// Nests and chains of one name read every "(name)" one way; those of many names fork
// within a budget that always keeps the readings of all types and of no types. Each
// resolves to the casts of a type or the calls and sums of values, as when each
// "(name)" forked alone.
TEST(Forks, ChainsAndNestsOfAmbiguousCastsResolve) {
  using Name = std::function<std::string(size_t)>;
  const auto named = [](const char* name) -> Name { return [name](size_t) { return std::string(name); }; };
  const Name numbered = [](size_t i) { return "a" + std::to_string(i); };
  // The resolved trees: casts "Cast(T,G(…))", calls "G(v)(…)", sums "((G(a) + G(b)) + …)".
  const auto casts = [](size_t levels, const Name& name, const std::string& leaf) {
    std::string out = leaf;
    for (size_t i = levels; i-- > 0;) out = "Cast(" + name(i) + ",G(" + out + "))";
    return out;
  };
  const auto calls = [](size_t levels, const Name& name, const std::string& leaf) {
    std::string out = leaf;
    for (size_t i = levels; i-- > 0;) out = "G(" + name(i) + ")(" + out + ")";
    return out;
  };
  const auto sums = [](size_t terms, const Name& name, const std::string& last) {
    std::string out = "G(" + name(0) + ")";
    for (size_t i = 1; i < terms; ++i) out = "(" + out + " + G(" + name(i) + "))";
    return "(" + out + " + " + last + ")";
  };
  std::string negated = "c";
  for (int i = 0; i < 60; ++i) negated = "Cast(E,(-" + negated + "))";
  std::string variables;
  for (size_t i = 0; i < 60; ++i) variables += "int a" + std::to_string(i) + " = 0;\n";
  struct Case {
    std::string name;
    std::string source;
    std::string initialiser;  // of y, resolved
  } cases[] = {
      {"nested casts to a class", "import M;\nint y = " + nestedParenthesised(20, named("T"), "c") + ";",
       casts(20, named("T"), "c")},
      {"nested calls of a function", "import M;\nint y = " + nestedParenthesised(20, named("v"), "c") + ";",
       calls(20, named("v"), "c")},
      {"nested calls of distinct variables", variables + "int y = " + nestedParenthesised(20, numbered, "c") + ";",
       calls(20, numbered, "c")},
      {"a cast around calls of distinct variables",
       variables + "import M;\nint y = (T)(" + nestedParenthesised(4, numbered, "c") + ");",
       "Cast(T,G(" + calls(4, numbered, "c") + "))"},
      {"sum of a variable", "int z = 1;\nint y = " + chainOfParenthesised(60, named("z"), "+", "1") + ";",
       sums(60, named("z"), "1")},
      {"sum of distinct variables", variables + "int y = " + chainOfParenthesised(60, numbered, "+", "1") + ";",
       sums(60, numbered, "1")},
      {"signed casts to an enumeration", "import M;\nint y = " + chainOfParenthesised(60, named("E"), "-", "c") + ";",
       negated},
      // The function's statements decide on their own: there T is the parameter.
      {"a parameter hides the class in a function", "import M;\nint y = (T)(function(int T) { return (T)+(T)+1; });",
       "Cast(T,G(FunctionExpression(external,int T,{ReturnStatement(((G(T) + G(T)) + 1))})))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Forks forks({c.source, LIBRARY});
    forks.resolve();
    const std::string printed = forks.printed();
    const size_t y = printed.find("Var(int;y=");
    ASSERT_NE(y, std::string::npos);
    EXPECT_EQ(printed.substr(y), "Var(int;y=" + c.initialiser + ")");
    EXPECT_EQ(forks.log.getErrors().size(), 0u);
  }
}

TEST(Forks, DroppedNamesLeaveTheLinkRecords) {
  struct Case {
    const char* source;
    Strings before;
    Strings after;
  } cases[] = {
      {"int y = (x) - 1;", {"D:y", "T:x", "x"}, {"D:y", "x"}},
      // A name that finds a fork's variable is looked up again once the fork is resolved.
      {"int a = 1;\na + c;\nc;", {"D:a", "D:c", "c", "c"}, {"D:a", "c", "c"}},
      {"void f() {\nint a = 1;\na + c;\n}", {"D:a", "D:c", "D:f", "c"}, {"D:a", "D:f", "c"}},
      {"int c = 0;\nint a = 1;\na < b > c;", {"D:a", "D:c", "D:c", "T:b", "b"}, {"D:a", "D:c", "b"}},
      {"import M;\nint y = (T)(c);", {"D:y", "T", "T:T", "c", "c"}, {"D:y", "T:T", "c"}},
      {"import M;\nint y = (T)((x) - K);",
       {"D:y", "K", "K", "K", "K", "T", "T", "T:T", "T:T", "T:x", "T:x", "x", "x"},
       {"D:y", "K", "T:T", "x"}},
      {"import M;\nvoid f() {\nfor (a < b > c; ;) { }\n}",
       {"D:c", "D:f", "T:a", "T:b", "a", "b", "c"},
       {"D:f", "a", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Forks forks({c.source, LIBRARY});
    EXPECT_EQ(forks.records(), c.before);
    forks.resolve();
    EXPECT_EQ(forks.records(), c.after);
  }
}

// The file scope maps "c" to the first declarator of that name before and after
// resolution, unless only a dropped reading declares it.
TEST(Forks, DroppedDeclaratorsLeaveTheScope) {
  struct Case {
    const char* name;
    const char* source;
    bool stays;
  } cases[] = {
      {"declared only by the dropped reading", "int a = 1;\na < b > c;", false},
      {"declared before under the same name", "int c = 0;\nint a = 1;\na < b > c;", true},
      {"declared by the chosen reading", "import M;\nT < b > c;", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Forks forks({c.source, LIBRARY});
    const auto& scope = forks.compilation.file()->symbolTable->fileScope;
    const auto first = forks.compilation.node<VariableDeclarator>("c")->symbol;
    ASSERT_EQ(scope->lookupLocally("c"), first);
    forks.resolve();
    EXPECT_EQ(scope->lookupLocally("c"), c.stays ? first : nullptr);
  }
}

// The builder lists every fork of the tree, and the resolver, which walks only the
// statements above listed forks, reaches each of them however deep it lies and
// however many statements without forks stand around it.
TEST(Forks, EveryListedForkIsResolvedWhereverItLies) {
  const char* const sources[] = {
      "import M;\nint a = 1;\nvoid f() { }\nclass D { }\nint y = (x) - 1;\nint b = 2;",
      ("import M;\nclass C {\nint f() {\nint q = 0;\nif (true) {\nwhile (false) {\nT < b > c;\n}\n}\n"
       "return (T)(q);\n}\nvoid g() { }\n}"),
      "import M;\nclass C {\nint y = (T)(c);\n}",
      "import M;\nmodule N {\nclass C {\nvoid g() {\nswitch (1) {\ncase 1:\nT < y > z;\n}\n}\n}\n}",
      "import M;\nvoid f() {\nint g = (T)(function(int q) { int w = (v)(q); return w; });\n}",
      "import M;\nint y = (T)((x) - K);",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    Forks forks({source, LIBRARY});
    Program* program = forks.compilation.file();
    std::unordered_set<const Node*> inTree;
    for (Node* node : testing::allNodes(program)) {
      if (isa<GlrForkStatement>(node) || isa<GlrForkExpression>(node)) inTree.insert(node);
    }
    ASSERT_FALSE(inTree.empty());
    auto* relocateInfo = program->getAnnotation<annotation::RelocateInfo>();
    ASSERT_NE(relocateInfo, nullptr);
    ASSERT_TRUE(relocateInfo->forksListed);
    const std::unordered_set<const Node*> listed(relocateInfo->forks.begin(), relocateInfo->forks.end());
    EXPECT_EQ(listed, inTree);
    EXPECT_EQ(relocateInfo->forks.size(), inTree.size());

    forks.resolve();
    EXPECT_EQ(forks.printed().find("Fork["), std::string::npos) << forks.printed();
    // The list points into forks that no longer exist: it is dropped.
    EXPECT_TRUE(relocateInfo->forks.empty());
    EXPECT_FALSE(relocateInfo->forksListed);
  }
}

// Built by hand: the parser makes no fork whose first reading denotes a type. The
// inner fork's only reading fails (K - 1) and denotes the type K; when every reading
// fails the fork gives "unresolved", so the difference around it passes and, being
// the later reading of the outer fork, is kept.
TEST(Forks, AForkWhoseReadingsAllFailIsUnresolved) {
  Forks forks({"class K { }\nint y = (K - 1, K) - 1;"});
  auto* declarator = forks.compilation.node<VariableDeclarator>("y");
  auto* difference = static_cast<BinaryExpression*>(declarator->init.get());
  ASSERT_EQ(forks.printed(), "Class(K{}) Var(int;y=(G(SequenceExpression((K - 1),K)) - 1))");

  auto inner = std::make_unique<GlrForkExpression>();
  inner->scope = difference->scope;
  inner->parent = difference;
  difference->left->parent = inner.get();
  inner->readings.push_back(std::move(difference->left));
  difference->left = std::move(inner);

  auto outer = std::make_unique<GlrForkExpression>();
  outer->scope = difference->scope;
  outer->parent = declarator;
  // The resolver goes where the builder's list of forks leads: the forks made here join it.
  auto* relocateInfo = forks.compilation.file()->getAnnotation<annotation::RelocateInfo>();
  ASSERT_NE(relocateInfo, nullptr);
  ASSERT_TRUE(relocateInfo->forksListed);
  relocateInfo->forks = {outer.get(), difference->left.get()};
  auto literal = std::make_unique<NumericLiteral>();
  literal->value = "2";
  literal->parent = outer.get();
  outer->readings.push_back(std::move(literal));
  difference->parent = outer.get();
  outer->readings.push_back(std::move(declarator->init));
  declarator->init = std::move(outer);
  ASSERT_EQ(forks.printed(), "Class(K{}) Var(int;y=Fork[2 | (Fork[G(SequenceExpression((K - 1),K))] - 1)])");

  forks.resolve();
  EXPECT_EQ(forks.printed(), "Class(K{}) Var(int;y=(G(SequenceExpression((K - 1),K)) - 1))");
  // Each kept reading takes its fork's place and its parent.
  ASSERT_EQ(declarator->init.get(), difference);
  EXPECT_EQ(difference->parent, declarator);
  EXPECT_EQ(difference->left->parent, difference);
}

}  // namespace
}  // namespace zorv::compiler
