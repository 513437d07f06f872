/*
 * Builds small syntax trees by hand, runs NestedModuleCorrector::correct on them and checks how
 * modifier wrappers around dotted module names are moved. The builder helpers nest inside one
 * another: statements go into a list, the list into a module or program, and that owner sets the
 * parent links. The show functions turn a tree into text, so a table of cases can compare its
 * shape before and after the call. Two further tests check node identity and input that has no
 * inner module or no program.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parser/ast/NestedModuleCorrector.h"
#include "parser/ast/Nodes.h"

namespace {

using namespace zorv::parser;
using Statements = std::vector<std::unique_ptr<Statement>>;

std::unique_ptr<Identifier> ident(const std::string& name) {
  auto id = std::make_unique<Identifier>();
  id->name = name;
  return id;
}

// Parent links are raw pointers, so they stay valid when the owning unique_ptr is moved later.
// Entries must not be null.
void linkAll(Node* parent, Statements& list) {
  for (auto& s : list) s->parent = parent;
}

// Takes up to three statements and skips the null ones, so list() gives an empty body. Parents
// stay unset here, because the owner does not exist yet.
Statements list(std::unique_ptr<Statement> a = nullptr, std::unique_ptr<Statement> b = nullptr,
                std::unique_ptr<Statement> c = nullptr) {
  Statements l;
  // Loops over addresses because a braced list of unique_ptr values would have to copy them.
  for (auto* s : {&a, &b, &c}) {
    if (*s) l.push_back(std::move(*s));
  }
  return l;
}

std::unique_ptr<Statement> cls(const std::string& name) {
  auto c = std::make_unique<ClassDeclaration>();
  c->id = ident(name);
  c->id->parent = c.get();
  return c;
}

std::unique_ptr<Statement> import() { return std::make_unique<ImportStatement>(); }

// A module declaration with a possibly dotted name, shaped as the parser
// builds it: one declaration per component, the leading ones flagged.
std::unique_ptr<Statement> module(const std::string& dotted, Statements body) {
  std::vector<std::string> names;
  for (size_t start = 0;;) {
    size_t dot = dotted.find('.', start);
    // After the last dot, find gives npos and the length becomes huge; substr cuts it at the end
    // of the string. "A.B" yields "A" with start 0 and dot 1, then "B" from start 2.
    names.push_back(dotted.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  std::unique_ptr<Statement> inner;
  // Runs from the last component to the first, since each module must own the one built before it.
  // For "A.B.C", C is made first and takes the body while inner is still null; B then wraps C, and
  // A wraps B.
  for (size_t i = names.size(); i-- > 0;) {
    auto m = std::make_unique<ModuleDeclaration>();
    m->id = ident(names[i]);
    m->id->parent = m.get();
    if (inner) {
      m->wrapsNestedModule = true;
      m->body.push_back(std::move(inner));
    } else {
      m->body = std::move(body);
    }
    linkAll(m.get(), m->body);
    inner = std::move(m);
  }
  return inner;
}

std::unique_ptr<Statement> mod(Modifiers m, std::unique_ptr<Statement> wrapped) {
  auto w = std::make_unique<StatementModifier>();
  w->modifier = m;
  // Must come before the move, which leaves wrapped null.
  wrapped->parent = w.get();
  w->wrapped = std::move(wrapped);
  return w;
}

std::unique_ptr<Statement> publicStatic(std::unique_ptr<Statement> s) {
  return mod(Modifiers::PUBLIC, mod(Modifiers::STATIC, std::move(s)));
}

std::unique_ptr<Program> program(Statements body) {
  auto p = std::make_unique<Program>();
  p->body = std::move(body);
  linkAll(p.get(), p->body);
  return p;
}

// The tree as text, e.g. "A(B(public(static(C(X)))))"; checks on the way
// that every child's parent link points at its owner.
std::string show(const Statements& list, const Node* owner);

std::string show(const Statement* s, const Node* owner) {
  std::string text;
  // Expected texts contain no "!", so one wrong link at any depth makes the comparison fail.
  if (s->parent != owner) text += "!";  // a broken parent link shows in the text
  switch (s->kindId) {
    case ModuleDeclaration::ID: {
      const auto* m = static_cast<const ModuleDeclaration*>(s);
      return text + m->id->name + (m->wrapsNestedModule ? "." : "") + "(" + show(m->body, m) + ")";
    }
    case StatementModifier::ID: {
      const auto* w = static_cast<const StatementModifier*>(s);
      return text + to_string(w->modifier) + "(" + show(w->wrapped.get(), w) + ")";
    }
    case ClassDeclaration::ID:
      return text + static_cast<const ClassDeclaration*>(s)->id->name;
    case ImportStatement::ID:
      return text + "import";
    default:
      return text + s->getAstNodeName();
  }
}

std::string show(const Statements& list, const Node* owner) {
  std::string text;
  // An empty list gives an empty text, so a module without statements prints as "B()".
  for (const auto& s : list) text += (text.empty() ? "" : ", ") + show(s.get(), owner);
  return text;
}

// The whole wrapper chain moves as a unit and keeps its order. A class, an import or a modified
// class ahead of a module in the same list leaves that module unchanged, while a preceding module
// does not.
TEST(NestedModuleCorrectorTest, ModifiersMoveToTheInnermostModule) {
  struct Case {
    const char* name;
    std::unique_ptr<Program> program;
    const char* before;
    const char* after;
  };
  Case cases[] = {
      {"dotted with modifiers", program(list(publicStatic(module("A.B.C", list(cls("X")))))),
       "public(static(A.(B.(C(X)))))", "A.(B.(public(static(C(X)))))"},
      {"two components", program(list(mod(Modifiers::PRIVATE, module("A.B", list())))),  //
       "private(A.(B()))", "A.(private(B()))"},
      {"dotted without modifiers", program(list(module("A.B.C", list(cls("X"))))),  //
       "A.(B.(C(X)))", "A.(B.(C(X)))"},
      {"simple name with modifiers", program(list(publicStatic(module("A", list(cls("X")))))), "public(static(A(X)))",
       "public(static(A(X)))"},
      {"import first stops everything", program(list(import(), publicStatic(module("A.B", list())))),
       "import, public(static(A.(B())))", "import, public(static(A.(B())))"},
      {"nested module first stops nothing",
       program(list(module("M", list(publicStatic(module("A.B", list(cls("X")))))))), "M(public(static(A.(B(X)))))",
       "M(A.(public(static(B(X)))))"},
      {"class first stops the module body",
       program(list(module("M", list(cls("X"), publicStatic(module("A.B", list())))))), "M(X, public(static(A.(B()))))",
       "M(X, public(static(A.(B()))))"},
      {"modifiers around a class stop the list",
       program(list(mod(Modifiers::PUBLIC, cls("X")), mod(Modifiers::PUBLIC, module("A.B", list())))),
       "public(X), public(A.(B()))", "public(X), public(A.(B()))"},
      {"two in a row",
       program(list(mod(Modifiers::PUBLIC, module("A.B", list())), mod(Modifiers::STATIC, module("C.D.E", list())))),
       "public(A.(B())), static(C.(D.(E())))", "A.(public(B())), C.(D.(static(E())))"},
      {"inner bodies first",
       program(
           list(mod(Modifiers::PUBLIC, module("A.B", list(mod(Modifiers::STATIC, module("C.D", list(cls("X"))))))))),
       "public(A.(B(static(C.(D(X))))))", "A.(public(B(C.(static(D(X))))))"},
  };
  // By reference, because each case owns its program and cannot be copied.
  for (auto& c : cases) {
    // Proves that the builders produced the intended input; a mismatch here ends the test, while a
    // wrong result below lets the remaining cases run.
    ASSERT_EQ(show(c.program->body, c.program.get()), c.before) << c.name;
    NestedModuleCorrector::correct(c.program.get());
    EXPECT_EQ(show(c.program->body, c.program.get()), c.after) << c.name;
  }
}

TEST(NestedModuleCorrectorTest, TheSameNodesAreRelinked) {
  auto p = program(list(publicStatic(module("A.B.C", list(cls("X"))))));
  // Raw pointers taken before the call record which node is which. The chain starts as
  // outerWrapper, innerWrapper, a, b, c, x.
  auto* outerWrapper = static_cast<StatementModifier*>(p->body[0].get());
  auto* innerWrapper = static_cast<StatementModifier*>(outerWrapper->wrapped.get());
  auto* a = static_cast<ModuleDeclaration*>(innerWrapper->wrapped.get());
  auto* b = static_cast<ModuleDeclaration*>(a->body[0].get());
  auto* c = static_cast<ModuleDeclaration*>(b->body[0].get());
  Statement* x = c->body[0].get();

  NestedModuleCorrector::correct(p.get());

  // The expected chain is a, b, outerWrapper, innerWrapper, c, x. Text alone could not tell moved
  // nodes from fresh copies, so addresses are compared.
  EXPECT_EQ(p->body[0].get(), a);
  EXPECT_EQ(a->parent, p.get());
  EXPECT_EQ(a->body[0].get(), b);
  EXPECT_EQ(b->body[0].get(), outerWrapper);
  EXPECT_EQ(outerWrapper->parent, b);
  EXPECT_EQ(outerWrapper->wrapped.get(), innerWrapper);
  EXPECT_EQ(innerWrapper->wrapped.get(), c);
  EXPECT_EQ(c->parent, innerWrapper);
  EXPECT_EQ(c->body[0].get(), x);
  EXPECT_EQ(x->parent, c);
}

TEST(NestedModuleCorrectorTest, MalformedChainsAreLeftAlone) {
  // A flagged module whose body does not start with a module.
  auto broken = module("A.B", list());
  auto* a = static_cast<ModuleDeclaration*>(broken.get());
  // Destroys B but leaves the flag on A set, so the chain promises an inner module that is not
  // there. The pointer a stays usable because moving broken changes only the owner.
  a->body.clear();
  auto p = program(list(mod(Modifiers::PUBLIC, std::move(broken))));
  NestedModuleCorrector::correct(p.get());
  EXPECT_EQ(show(p->body, p.get()), "public(A.())");

  // A null program must be accepted; the test only needs the call to return.
  NestedModuleCorrector::correct(nullptr);
}

}  // namespace
