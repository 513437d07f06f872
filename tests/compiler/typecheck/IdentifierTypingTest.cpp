/*
 * Runs short source programs through the front end and compares the diagnostics it reports, and
 * the types, symbols and marks it leaves on the syntax nodes, with expected values. Most tests
 * build a Checked, which compiles its text in the constructor; they then fetch nodes from it and
 * read their records, types as text. Rules with many variants are laid out as tables of cases,
 * with a new program built for each row. One test instead visits a single node again under
 * different current classes, and the memo tests hold ScopeLookupMemo against direct scope lookups.
 * No test shares state with another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/typecheck/ScopeLookupMemo.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"
#include "symbol_table/Scope.h"

namespace zorv::compiler {
namespace {

// One main program run through the driver up to the end of type checking.
class Checked {
 public:
  // The program is registered as "main", the name the accessors below ask for and the one that
  // shows up in each expected diagnostic as "@ main".
  explicit Checked(const std::string& text, bool withStdLib = false)
      : front({{"main", text}}, withStdLib, false, true) {}

  // The nodes of a kind in walk order, only those of the name when one is given.
  template <class T>
  std::vector<T*> all(const std::string& name = "") {
    // An empty name stands for no filter here, so all() with no argument returns every node of the
    // type T.
    return testing::nodesOf<T>(front.program("main"), name);
  }
  template <class T>
  T* first(const std::string& name = "") {
    return testing::firstNodeOf<T>(front.program("main"), name);
  }
  // The recorded type's text; "-" without record.
  static std::string typeText(const parser::Node* node) {
    // The check comes first so that a node without a record gives "-". That keeps it apart from a
    // node whose recorded type is the error type, which prints as "<ERROR>".
    return global_annotation::hasTypeAnnotation(node) ? global_annotation::getZorvType(node).toString() : "-";
  }

  testing::FrontEnd front;
};

using Lines = std::vector<std::string>;

TEST(IdentifierTyping, NamesMisusedAsValues) {
  struct Case {
    std::string source;
    // The complete list in the order reported. Positions are line:column, with lines counted from
    // 1 and columns from 0: in "var g = f;" on the third line the f is at 3:8.
    Lines diagnostics;
  } cases[] = {
      {"void f(int a) { }\nvoid f(string s) { }\nvar g = f;\nexport f;",
       {"E0194 Cannot use or pass overloaded function `f' by reference. Pass a non-overloaded proxy instead @ main 3:8",
        "E0000 This keyword is currently unavailable @ main 4:0"}},
      {"module M { }\nvar z = M;", {"E5026 Module `M' cannot be used here @ main 2:8"}},
      {"class B<T> { void m() { var v = T; } }", {"E5025 Type `B.T' cannot be used here @ main 1:32"}},
      {"enum E { A }\nE a = E.A;\nvar b = E;",
       {"E5017 A type cannot be used here. Try using a member of the enum `E' instead @ main 3:8"}},
      // Where a type name may stand, and the bracket form and instanceof's left side, where it may not.
      {"class C { static int s = 1; }\nvar a = C.s;\nC b = new C();\nC o = new C();\nvar t = o instanceof C;", {}},
      {"class C { }\nvar a = C[\"s\"];", {"E5025 Type `C' cannot be used here @ main 2:8"}},
      {"class C { }\nC o = new C();\nvar t = C instanceof o;", {"E5025 Type `C' cannot be used here @ main 3:8"}},
      {"class Box<T> { }\nvar a = Box.x;", {"E5004 Type `Box' is generic and requires type arguments @ main 2:8"}},
      // A name the link stage could not resolve is reported there only.
      {"var q = nope;", {"E0001 `nope' has not been declared @ main 1:8"}},
  };
  // The lists are compared whole, so an empty one demands that nothing is reported, and an extra
  // or reordered message fails the case. EXPECT lets the later cases run after a failure, and the
  // trace names the source that failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Checked checked(c.source);
    EXPECT_EQ(checked.front.diagnostics(), c.diagnostics);
  }
}

TEST(IdentifierTyping, PropertiesGoThroughTheirAccessors) {
  struct Case {
    std::string members;
    std::string body;
    // Columns count from the start of the wrapped line, not of the body. In the first case "class
    // Q { " takes 10 characters, the members 37 and " void m() { " 12, so the first p of the body
    // is at 59 and the one in "p += 1" seven further on, at 66. Changing the wrapper text below
    // shifts all of these columns.
    Lines diagnostics;
  } cases[] = {
      {"public property int p() { return 1; }",
       "p = 2; p += 1; int r = p;",
       {"E0119 Illegal assignment to `Q.p'. Only variables, fields, and setters support assignment @ main 1:59",
        "E0119 Illegal assignment to `Q.p'. Only variables, fields, and setters support assignment @ main 1:66"}},
      {"public property void p(string v) { }",
       "p = \"a\"; string r = p;",
       {"E0203 No getter defined for `Q.p' @ main 1:78"}},
      {"public property int p() { return 1; } public property void p(int v) { }", "p++; int r = p;", {}},
      // A loop body is read, not written, even when it is a single expression statement.
      {"public property int p() { return 1; }", "int[] a = [1]; for (int k in a) p; foreach (int v in a) p;", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members + " " + c.body);
    Checked checked("class Q { " + c.members + " void m() { " + c.body + " } }");
    EXPECT_EQ(checked.front.diagnostics(), c.diagnostics);
  }
}

TEST(IdentifierTyping, AccessorSymbolsAreRecorded) {
  // The getter returns int and the setter takes string, so the type text alone tells which
  // accessor a use was typed from. With equal types the checks below could not tell them apart.
  Checked checked(
      "class Q { public property int p() { return 1; } public property void p(string v) { }\n"
      "void m() { p++; int r = p; p = \"s\"; } }");
  ASSERT_TRUE(checked.front.diagnostics().empty());
  const auto uses = checked.all<parser::Identifier>("p");
  std::vector<parser::Identifier*> references;
  // The two accessor declarations are named p as well. Keeping only references leaves the three
  // uses in m, in source order: p++, the initialiser of r, and the assignment.
  for (parser::Identifier* use : uses) {
    if (use->isReference()) references.push_back(use);
  }
  // ASSERT and not EXPECT, because the lines below index the vector up to 2.
  ASSERT_EQ(references.size(), 3u);
  // p++ reads and writes: a pair named after the getter, typed as the setter's parameter.
  const auto pair = global_annotation::getSymbolOfDecl(references[0]);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->kind, symbol_table::Symbol::Kind::GETTER_AND_SETTER);
  EXPECT_EQ(pair->fqn, "Q.p");
  EXPECT_EQ(Checked::typeText(references[0]), "string");
  // A read takes the getter, a write the setter.
  const auto getter = global_annotation::getSymbolOfDecl(references[1]);
  const auto setter = global_annotation::getSymbolOfDecl(references[2]);
  ASSERT_TRUE(getter && setter);
  // A plain read records an ordinary typed symbol and not the combined kind that p++ gets.
  EXPECT_EQ(getter->kind, symbol_table::Symbol::Kind::TYPED);
  EXPECT_EQ(Checked::typeText(references[1]), "int");
  EXPECT_EQ(Checked::typeText(references[2]), "string");
  EXPECT_NE(getter, setter);
  // The pair is made of the same two symbols that the plain read and the plain write record, so
  // all three uses lead to the same accessors.
  EXPECT_EQ(getter, pair->asGetterAndSetter()->getter);
  EXPECT_EQ(setter, pair->asGetterAndSetter()->setter);
}

TEST(IdentifierTyping, DeclarationNamesStayUntyped) {
  Checked checked("int v = 1;\nvar w = v;");
  // Walk order puts the name in the declaration of v first and its use in the initialiser of w
  // second. Only the use gets a type and a symbol.
  const auto names = checked.all<parser::Identifier>("v");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_FALSE(names[0]->isReference());
  EXPECT_EQ(Checked::typeText(names[0]), "-");
  EXPECT_FALSE(global_annotation::getSymbolOfDecl(names[0]));
  EXPECT_EQ(Checked::typeText(names[1]), "int");
  EXPECT_TRUE(global_annotation::getSymbolOfDecl(names[1]));
}

// The type of a fresh use of a member name while the given class is current.
std::string memberUseType(testing::CheckerFixture& f, parser::Identifier* use, parser::ClassDeclaration* current) {
  // The use may still carry the symbol and type of an earlier check. Both are dropped before the
  // visit, so that an old record cannot stand in for the new result.
  use->rmAnnotation(global_annotation::SymbolInfo::KEY);
  global_annotation::removeType(use);
  std::shared_ptr<symbol_table::Struct> symbol;
  if (current != nullptr) symbol = astutils::node_symbols::getSymbolOfNode(current);
  // Without a class the symbol stays null and the current type is NONE, which stands for code
  // outside any class. The returned object is kept in a local so that it lives through the visit
  // and the reading of the result; as a discarded temporary it would be destroyed before the
  // visit.
  auto restorer = f.peer.setCurrentStruct(symbol ? TypeCreator::createStruct(symbol) : Types::NONE(), symbol);
  f.peer.visit(use);
  return f.peer.result().toString();
}

TEST(IdentifierTyping, MembersOfAGenericBaseTakeTheArgumentsOfTheCurrentClass) {
  testing::CheckerFixture f(
      "class A<T> { public T value; void n() { value; } }\nclass B : A<int> { void m() { value; } }\n"
      "class D { void k() { } }");
  f.check();
  // After the filter uses[0] is the one in A's n and uses[1] the one in B's m. The latter is typed
  // below under B, under no class and under D, so the differing answers come from the current
  // class and not from where the use stands.
  std::vector<parser::Identifier*> uses;
  for (parser::Identifier* use : f.nodes<parser::Identifier>("value")) {
    if (use->isReference()) uses.push_back(use);
  }
  ASSERT_EQ(uses.size(), 2u);
  auto* a = f.node<parser::ClassDeclaration>("A");
  auto* b = f.node<parser::ClassDeclaration>("B");
  auto* d = f.node<parser::ClassDeclaration>("D");
  // The member is declared as T, and B derives from A<int>, so T becomes int. Inside A itself
  // there is no argument to put in, and the type stays A.T.
  EXPECT_EQ(memberUseType(f, uses[1], b), "int");
  EXPECT_EQ(memberUseType(f, uses[0], a), "A.T");
  // Outside any class, or in a class that does not derive from the owner, the type stays.
  EXPECT_EQ(memberUseType(f, uses[1], nullptr), "A.T");
  EXPECT_EQ(memberUseType(f, uses[1], d), "A.T");
  // Covers the full check and the four single visits after it: none of them may report anything,
  // not even the use of the member outside its class.
  EXPECT_EQ(f.diagnostics(), Lines{});
}

// Every referring identifier of the programs, looked up twice in walk order (the
// second round answered from the memo), finds what its scopes find: names shadowed
// in nested and sibling blocks, blocks without names of their own, members, globals.
TEST(ScopeLookupMemo, AnswersAsTheScopesDo) {
  const char* sources[] = {
      "int x = 1;\nvoid f(int x) {\n  { int x = 2; x++; }\n  { x--; { { x = 3; } } }\n"
      "  if (x > 0) { int x = 4; x++; } else { x++; }\n  for (int i = 0; i < x; i++) { int x = i; x += i; }\n}\n"
      "void g() { x++; { int x = 7; { x--; } } x--; }",
      "class C {\n  int x = 0;\n  static int y = 1;\n  void m(int y) { x++; { int x = 5; x += y; } y++; }\n"
      "  void n() { x--; y--; { x++; } }\n}\nclass D : C { void k() { x++; { int y = 2; y++; } } }\nint y = 3;",
      "module M {\n  void f(int b) { b++; { b += 1; } }\n  void h() { f(1); { f(2); } }\n"
      "  class K { int c = 0; void g() { c++; f(c); { int c = 2; f(c); } } }\n}\nvoid top() { M.h(); }",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    Checked checked(source);
    // One memo for each program, because it is asked with raw pointers to scopes of that program.
    // It is not emptied between the two rounds.
    ScopeLookupMemo memo;
    memo.forget();
    size_t found = 0;
    for (int round = 0; round < 2; ++round) {
      for (parser::Identifier* id : checked.all<parser::Identifier>()) {
        symbol_table::Scope* scope = id->scope.get();
        // Declaration names are not lookups, and an identifier without a scope has nothing to ask;
        // the direct lookup below would dereference null.
        if (!id->isReference() || scope == nullptr) continue;
        SCOPED_TRACE(id->name.str() + " at " + std::to_string(id->getLoc().start.line) + ":" +
                     std::to_string(id->getLoc().start.column));
        // The result may be null for a name the scopes do not know. The memo then has to answer
        // null too, and the use is not counted as found.
        const std::shared_ptr<symbol_table::Symbol> expected = scope->lookupSymbol(id->name, {});
        EXPECT_EQ(memo.lookup(scope, id->name), expected);
        if (expected) ++found;
      }
    }
    // Guards against a loop that compares nothing but nulls or skips everything. Both rounds
    // count, so more than 10 takes at least six resolved uses in a program: five would give
    // exactly 10.
    EXPECT_GT(found, 10u);
  }
}

TEST(ScopeLookupMemo, ForgetsWhatItFoundWhenATableChanges) {
  // The inner block declares y but not x, so looking up x from there has to go past the block's
  // own names to the global.
  Checked checked("int x = 1;\nvoid f() { { int y = 2; x++; } }");
  // The last x in walk order is the one in x++, not the declared name, so its scope is the inner
  // block.
  parser::Identifier* reference = checked.all<parser::Identifier>("x").back();
  symbol_table::Scope* block = reference->scope.get();
  ASSERT_NE(block, nullptr);
  const std::shared_ptr<symbol_table::Symbol> global = block->lookupSymbol(reference->name, {});
  ASSERT_NE(global, nullptr);
  ScopeLookupMemo memo;
  memo.forget();
  // This first lookup matters: it gives the memo an answer to remember, which the insertion below
  // makes outdated.
  EXPECT_EQ(memo.lookup(block, reference->name), global);

  // A name entered in the block shadows the global one; taken out, it uncovers it.
  const auto local = block->insertSymbol(reference->name, symbol_table::Symbol::Kind::TYPED, nullptr);
  // forget is not called after the insertion or the removal. The memo has to notice by itself that
  // the table changed, or it would still answer with the global here and with the local after the
  // removal.
  EXPECT_EQ(memo.lookup(block, reference->name), local);
  block->removeSymbol(reference->name);
  EXPECT_EQ(memo.lookup(block, reference->name), global);
}

TEST(GenericInstantiationTyping, InstantiationsInExpressions) {
  struct Case {
    std::string source;
    // A bad argument is reported at the argument, a wrong number of arguments at the class name.
    // In "var b = new Box<int+, string+>();" Box is at 12, int+ at 16 and string+ at 22, and both
    // arguments are reported, not just the first. The function unsafe_cast accepts int+ where g
    // refuses it.
    Lines diagnostics;
  } cases[] = {
      {"class Box<T> { }\nBox<int> b = new Box<int>();", {}},
      {"class Box<T> { }\nBox<int>;", {"E5025 Type `Box<int>' cannot be used here @ main 2:0"}},
      {"class Box<T> { }\nvar b = new Box<int+, string+>();",
       {"E5203 Existent type `int+' cannot be used as a generic argument for `Box' @ main 2:16",
        "E5203 Existent type `string+' cannot be used as a generic argument for `Box' @ main 2:22"}},
      {"void unsafe_cast<T>() { }\nunsafe_cast<int+>;\nvoid g<T>() { }\ng<int+>;",
       {"E5203 Existent type `int+' cannot be used as a generic argument for `g' @ main 4:2"}},
      {"class Animal { }\nclass Pair<A, B> { }\nnew Pair<descend Animal, ascend Animal>();",
       {"E5106 A type cannot specify more than one generic variance @ main 3:4"}},
      {"class Box<T> { }\nvar b = new Box<int, string>();",
       {"E5055 Generic type `Box' expects `1' generic argument(s) but `2' was passed @ main 2:12"}},
      {"class A { }\nvar a = new A<int>();", {"E5003 Type `A' is not generic @ main 2:12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Checked checked(c.source);
    EXPECT_EQ(checked.front.diagnostics(), c.diagnostics);
  }
}

// The instantiation names the class; the new expression then replaces its records
// by the chosen constructor, substituted, and is itself the instantiated class.
TEST(GenericInstantiationTyping, NewRecordsTheChosenConstructorOnTheInstantiation) {
  Checked checked("class Box<T> { }\nBox<int> b = new Box<int>();");
  auto* instantiation = checked.first<parser::GenericInstantiation>();
  // The cast to the base class makes the lookup treat the node as an expression.
  const auto symbol = global_annotation::getSymbolOfDecl(static_cast<parser::Expression*>(instantiation));
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->fqn, "Box.<this>");
  // The text is that of the constructor, with its empty parameter list, while the new expression
  // below has the plain class type without parentheses.
  EXPECT_EQ(Checked::typeText(instantiation), "Box<int>()");
  EXPECT_EQ(Checked::typeText(checked.first<parser::NewExpression>()), "Box<int>");
  EXPECT_EQ(checked.front.diagnostics(), Lines{});
}

// Where no later rule replaces them, the instantiation keeps the class and its
// instantiated type: as the right side of instanceof, and under a new expression
// whose constructor check fails.
TEST(GenericInstantiationTyping, InstantiationRecordsTheClass) {
  // Box has no constructor taking two arguments, so the second instantiation keeps its class
  // record. The failure is reported at 4:8, where the new expression starts, and not at 4:12,
  // where the instantiation does.
  Checked checked("class Box<T> { }\nvar x = 1;\nbool b = x instanceof Box<int>;\nvar c = new Box<int>(1, 2);");
  const auto instantiations = checked.all<parser::GenericInstantiation>();
  ASSERT_EQ(instantiations.size(), 2u);
  for (parser::GenericInstantiation* instantiation : instantiations) {
    const auto symbol = global_annotation::getSymbolOfDecl(static_cast<parser::Expression*>(instantiation));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->kind, symbol_table::Symbol::Kind::CLASS);
    EXPECT_EQ(symbol->fqn, "Box");
    EXPECT_EQ(Checked::typeText(instantiation), "Box<int>");
  }
  EXPECT_EQ(checked.front.diagnostics(), Lines{"E5023 No overload for `Box' that takes `2' argument(s) @ main 4:8"});
}

TEST(DeclarationTyping, AutoDeducesOneTypeForAllDeclarators) {
  Checked checked("auto a = 1, b = 2;\nauto q = nope;");
  EXPECT_EQ(checked.front.diagnostics(), Lines{"E0001 `nope' has not been declared @ main 2:9"});
  const auto declarations = checked.all<parser::VariableDeclaration>();
  // a and b share one declaration node, so there are two nodes for three variables.
  ASSERT_EQ(declarations.size(), 2u);
  EXPECT_EQ(Checked::typeText(declarations[0]), "int");
  // The type is recorded on the written type node as well as on the declaration, for the deduced
  // type and for ERROR alike.
  EXPECT_EQ(Checked::typeText(declarations[0]->type.get()), "int");
  // An initialiser in error makes the declaration ERROR without a further message.
  EXPECT_EQ(Checked::typeText(declarations[1]), "<ERROR>");
  EXPECT_EQ(Checked::typeText(declarations[1]->type.get()), "<ERROR>");
}

TEST(DeclarationTyping, InitialisersMarkTheFunctionsTheyHandOut) {
  // f goes into a var and g into an external, and both count as handed out. h is the
  // counterexample: it is named in a statement of its own but initialises nothing, so it stays
  // unmarked.
  Checked checked("void f() { }\nvoid g() { }\nvoid h() { }\nvar a = f;\nexternal e = g;\nh;");
  EXPECT_TRUE(checked.front.diagnostics().empty());
  EXPECT_TRUE(annotation::isMarkedAsMaybeSendToExternal(checked.first<parser::FunctionDeclaration>("f")));
  EXPECT_TRUE(annotation::isMarkedAsMaybeSendToExternal(checked.first<parser::FunctionDeclaration>("g")));
  EXPECT_FALSE(annotation::isMarkedAsMaybeSendToExternal(checked.first<parser::FunctionDeclaration>("h")));
}

TEST(DeclarationTyping, ExternalInitialisersConvertToExternal) {
  Checked checked("int? o = null;\nexternal e = o, k = 5;");
  // The literal is split between the two question marks because, written together, they would form
  // a trigraph with the quote that follows, which compilers that still honour trigraphs replace by
  // ^. Only the nullable o is refused, at 2:13; the plain 5 for k converts without a message.
  EXPECT_EQ(checked.front.diagnostics(),
            Lines{"E5207 Cannot convert nullable type (`int?') to `external'. To manually convert, try using the "
                  "safe default operator '?"
                  "?' or explicitly casting to 'external' @ main 2:13"});
  // Holds for the refused declarator and the accepted one: neither gets a type record of its own.
  for (parser::ExternalDeclarator* declarator : checked.all<parser::ExternalDeclarator>()) {
    EXPECT_EQ(Checked::typeText(declarator), "-");
  }
}

TEST(CastTyping, ExplicitCasts) {
  struct Case {
    std::string source;
    Lines diagnostics;
    // ERROR when the conversion, the operand or the target type fails. In each of these cases the
    // one message is all there is: initialising an int with the failed cast adds no second one.
    std::string castType;
    // The operand is typed even if the cast fails, so it keeps string or int here; it is ERROR
    // only where the operand itself is undeclared.
    std::string operandType;
  } cases[] = {
      {"double d = (double) 5;", {}, "double", "int"},
      {"string s = \"a\";\nint n = (int) s;",
       {"E5000 Cannot convert `string' to `int' @ main 2:14"},
       "<ERROR>",
       "string"},
      {"int k = (int) nope;", {"E0001 `nope' has not been declared @ main 1:14"}, "<ERROR>", "<ERROR>"},
      {"int k = (Nope) 5;", {"E0001 `Nope' has not been declared @ main 1:9"}, "<ERROR>", "int"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Checked checked(c.source);
    EXPECT_EQ(checked.front.diagnostics(), c.diagnostics);
    auto* cast = checked.first<parser::CastExpression>();
    EXPECT_EQ(Checked::typeText(cast), c.castType);
    EXPECT_EQ(Checked::typeText(cast->expression.get()), c.operandType);
  }
}

// Only inside a function that returns external, nested in class code, does the
// cast make "this" external itself, through parentheses too.
TEST(CastTyping, ThisCastToExternal) {
  struct Case {
    std::string body;
    Lines diagnostics;
    std::string castType;
    // Shows whether the cast reached into its operand. In the first case "this" is recorded as
    // external, in the second it keeps the class type C and the conversion is refused.
    std::string thisType;
  } cases[] = {
      {"(function () { return (external) ((this)); });", {}, "external", "external"},
      // Directly in the method it is an ordinary cast of the class type.
      {"var e = (external) this;", {"E5000 Cannot convert `C' to `external' @ main 1:40"}, "<ERROR>", "C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // The text before the body is 21 characters long and "this" is 19 into the second body, which
    // gives the expected column 40.
    Checked checked("class C { void m() { " + c.body + " } }");
    EXPECT_EQ(checked.front.diagnostics(), c.diagnostics);
    EXPECT_EQ(Checked::typeText(checked.first<parser::CastExpression>()), c.castType);
    EXPECT_EQ(Checked::typeText(checked.first<parser::ThisExpression>()), c.thisType);
  }
}

// The keyword is refused once; what its expression would report stays silent,
// and the statement and its expression end as ERROR.
TEST(ExportTyping, RefusedWithOneMessage) {
  Checked checked("int x = 1;\nexport x.nope;");
  EXPECT_EQ(checked.front.diagnostics(), Lines{"E0000 This keyword is currently unavailable @ main 2:0"});
  auto* statement = checked.first<parser::ExportStatement>();
  EXPECT_EQ(Checked::typeText(statement), "<ERROR>");
  // The expression is silent but not skipped: it carries an ERROR record, where an untouched node
  // would give "-".
  EXPECT_EQ(Checked::typeText(statement->expression.get()), "<ERROR>");
}

TEST(UnaryTyping, OperatorsOnOperandTypes) {
  struct Case {
    std::string declarations;
    std::string expression;
    std::string type;  // of the unary expression; "<ERROR>" after a report
    Lines diagnostics;
    // Set where + or - turns a string or bool into int. ~ on a byte or short gives int too but
    // without the mark, and so does - on an int.
    bool unaryConversion;
  } cases[] = {
      {"byte x = 1;", "+x", "byte", {}, false},
      {"char x = `a`;", "-x", "char", {}, false},
      {"unsigned long x = 1;", "-x", "unsigned long", {}, false},
      {"external x;", "-x", "external", {}, false},
      {"string s = \"a\";", "+s", "int", {}, true},
      {"bool b = true;", "-b", "int", {}, true},
      {"", "+null", "<ERROR>", {"E5015 `+' cannot be applied to type `null' @ main 2:1"}, false},
      {"", "-5", "int", {}, false},
      {"byte x = 1;", "~x", "int", {}, false},
      {"short x = 1;", "~x", "int", {}, false},
      {"long x = 1;", "~x", "<ERROR>", {"E5015 `~' cannot be applied to type `long' @ main 2:1"}, false},
      {"unsigned int x = 1;",
       "~x",
       "<ERROR>",
       {"E5015 `~' cannot be applied to type `unsigned int' @ main 2:1"},
       false},
      {"double x = 1;", "~x", "<ERROR>", {"E5015 `~' cannot be applied to type `double' @ main 2:1"}, false},
      {"int x = 1;", "!x", "<ERROR>", {"E5016 Cannot convert `int' to `bool'. A cast is available @ main 2:1"}, false},
      {"external x;", "!x", "bool", {}, false},
      {"int x = 1;",
       "delete x",
       "<ERROR>",
       {"E5010 Operand is not 'external'. 'delete' expects a property of an external object @ main 2:7"},
       false},
      {"external x;", "delete x", "bool", {}, false},
      {"int x = 1;", "typeof x", "string", {}, false},
      {"int x = 1;", "typeid x", "<ERROR>", {"E7001 'typeid' operator is not allowed @ main 2:0"}, false},
      {"", "typeof nope", "<ERROR>", {"E0001 `nope' has not been declared @ main 2:7"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declarations + " " + c.expression);
    Checked checked(c.declarations + "\n" + c.expression + ";");
    EXPECT_EQ(checked.front.diagnostics(), c.diagnostics);
    auto* unary = checked.first<parser::UnaryExpression>();
    EXPECT_EQ(Checked::typeText(unary), c.type);
    // Checked after errors as well: a refused operator must not leave the mark behind.
    EXPECT_EQ(annotation::isMarkedAsRequiringUnaryConversion(unary), c.unaryConversion);
  }
}

TEST(UnaryTyping, WrapperOperandsActAsTheirPrimitive) {
  // The wrapper types come from the standard library, so this program is compiled with it.
  Checked checked("import System;\nSystem.Integer32 i = 1;\nSystem.Boolean b = true;\n+i;\n-b;", true);
  EXPECT_EQ(checked.front.diagnostics(), Lines{});
  const auto unaries = checked.all<parser::UnaryExpression>();
  ASSERT_EQ(unaries.size(), 2u);
  EXPECT_EQ(Checked::typeText(unaries[0]), "int");
  // Integer32 counts as int, which + leaves as it is. Boolean counts as bool and gets the mark,
  // just as the plain bool does in the table above.
  EXPECT_FALSE(annotation::isMarkedAsRequiringUnaryConversion(unaries[0]));
  EXPECT_EQ(Checked::typeText(unaries[1]), "int");
  EXPECT_TRUE(annotation::isMarkedAsRequiringUnaryConversion(unaries[1]));
}

}  // namespace
}  // namespace zorv::compiler
