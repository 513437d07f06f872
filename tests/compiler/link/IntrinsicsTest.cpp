/*
 * Runs small sources through a `FrontEnd` and checks how built-in marks such as FORCE_INLINE are
 * accepted, refused or treated as plain names. Accepted marks are read back from the tree as
 * annotations on functions, declarators and calls, and refused ones from the diagnostics. `all` is
 * the shared way into the tree: tests pick nodes by type and name, then index into the result, so
 * source order matters. The last test skips the front end and hands hand-built declarators
 * straight to the simplifier.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/SimplifierAfterLinker.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"

namespace zorv::compiler {
namespace {

using testing::FrontEnd;
using Strings = std::vector<std::string>;

// Keeps the order of `allNodes`, which the callers' fixed indices depend on. An empty name matches
// any node of type T. The pointers are borrowed from the tree of `front`, so they must not outlive
// it, and calling `front()` on the result is only valid when something matched.
template <class T>
std::vector<T*> all(FrontEnd& front, const std::string& file, const std::string& name = "") {
  std::vector<T*> found;
  for (parser::Node* node : testing::allNodes(front.program(file))) {
    // The `isa` test has to come first, since the `static_cast` does no check of its own.
    if (isa<T>(node) && (name.empty() || testing::nameOf(node) == name)) found.push_back(static_cast<T*>(node));
  }
  return found;
}

TEST(Intrinsics, PlacementMessages) {
  // The `true` in the file entry is what lets the marks count as intrinsics; the test of user code
  // leaves it out and gets ordinary names.
  FrontEnd front({{"lib",
                   "module L {\n"
                   "void a() {\nif (true) {\nDONT_CAUSE_SPLIT;\n}\n}\n"        // 2-6
                   "void b() {\nif (true) {\nCONDITIONAL_INLINE;\n}\n}\n"      // 7-11
                   "void c() {\nif (true) {\nNO_GENERIC_RTTI_PARAMS;\n}\n}\n"  // 12-16
                   "void d() {\nSUPPRESS_WARNING;\nSUPPRESS_WARNING(1, "
                   "2);\nSUPPRESS_WARNING(d);\nPURE_SET_CONSTRUCTOR;\n}\n"  // 17-22
                   "external e = SUPPRESS_WARNING(13);\n"                   // 23
                   "}",
                   true}},
                 false);
  EXPECT_EQ(front.diagnostics(0),
            (Strings{"E0000 'DONT_CAUSE_SPLIT' can be used only at the beginning of the function @ lib 4:0",
                     "E0000 'CONDITIONAL_INLINE' can be used only at the beginning of the function @ lib 8:0",
                     "E0000 'NO_GENERIC_RTTI_PARAMS' can be used only at the beginning of the function @ lib 13:0",
                     "E0000 'SUPPRESS_WARNING' can only be used as a call expression @ lib 18:0",
                     "E0000 'SUPPRESS_WARNING' has to have exactly one argument @ lib 19:0",
                     "E0000 'SUPPRESS_WARNING' has to be an integer number @ lib 20:0",
                     "E0000 'PURE_SET_CONSTRUCTOR' can be used only at the beginning of the constructor @ lib 17:0",
                     "E0000 'SUPPRESS_WARNING' can only be used inside functions @ lib 23:13"}));
  // A refused intrinsic goes on as an ordinary name, which nothing declares.
  EXPECT_EQ(front.diagnostics(1).front(), "E0001 `DONT_CAUSE_SPLIT' has not been declared @ lib 4:0");
}

TEST(Intrinsics, AcceptedMarksAndFakeStatementsRemoved) {
  FrontEnd front({{"lib",
                   "module L {\n"
                   "void a() {\nFORCE_INLINE;\nINTERNAL;\nint x = (FORCE_INLINE, a(), 3);\n}\n"
                   "void b() {\nint y = 1;\nCONDITIONAL_INLINE;\nNATIVE;\n}\n"
                   "void c() {\nDONT_CAUSE_SPLIT;\nNO_GENERIC_RTTI_PARAMS;\nSUPPRESS_WARNING(13);\nallow_private(1);\n"
                   "dce_flag(\"f\", 1);\ndce_flag(1, 1);\n}\n"
                   "class K {\npublic K() {\nPURE_SET_CONSTRUCTOR;\n}\n}\n"
                   "}",
                   true}},
                 false);
  // Only the second `dce_flag` call is refused: its first argument is a number where the accepted
  // call has a string, so the name falls back to an ordinary, undeclared one.
  EXPECT_EQ(front.diagnostics(), Strings{"E0001 `dce_flag' has not been declared @ lib 18:0"});
  auto functions = all<parser::FunctionDeclaration>(front, "lib");
  // The constructor of K does not count as a function declaration here, so indices 0 to 2 are a, b
  // and c.
  ASSERT_EQ(functions.size(), 3u);
  auto* a = functions[0];
  auto* b = functions[1];
  auto* c = functions[2];
  EXPECT_TRUE(annotation::isMarkedAsForceInline(a));
  EXPECT_TRUE(annotation::isMarkedAsInternal(a));
  ASSERT_EQ(a->body->body.size(), 1u);  // the two fake statements are gone
  auto* declarator = all<parser::VariableDeclarator>(front, "lib", "x").front();
  EXPECT_TRUE(annotation::isMarkedAsForceInline(declarator));
  // The symbol carries the mark as well; an unmarked variable's does not.
  ASSERT_NE(declarator->symbol, nullptr);
  EXPECT_TRUE(declarator->symbol->forcedVariable);
  auto* plain = all<parser::VariableDeclarator>(front, "lib", "y").front();
  ASSERT_NE(plain->symbol, nullptr);
  EXPECT_FALSE(plain->symbol->forcedVariable);
  ASSERT_NE(declarator->init, nullptr);
  // The initialiser `(FORCE_INLINE, a(), 3)` has become its second item, the call `a()`; neither
  // the group, the sequence nor the 3 remains as the initialiser.
  EXPECT_EQ(declarator->init->kindId, parser::CallExpression::ID);
  // The call moved up out of the sequence, so its parent link must now name the declarator.
  EXPECT_EQ(declarator->init->parent, declarator);

  // Both marks in b follow `int y = 1;` and are still accepted, as they stand directly in the
  // function body and not in a nested block.
  EXPECT_TRUE(annotation::isMarkedAsCondInline(b));
  EXPECT_TRUE(annotation::isMarkedAsNative(b));
  // b never writes FORCE_INLINE; this mark comes along with the ones it does write.
  EXPECT_TRUE(annotation::isMarkedAsForceInline(b));
  EXPECT_EQ(b->body->body.size(), 1u);

  EXPECT_TRUE(annotation::isMarkedAsCantCauseSplit(c));
  EXPECT_TRUE(annotation::isMarkedAsNoGenericRttiParams(c));
  // SUPPRESS_WARNING marks the call, not its statement; allow_private and dce_flag are expressions.
  ASSERT_EQ(c->body->body.size(), 4u);
  // In source order the calls are `a()`, SUPPRESS_WARNING, allow_private and the two `dce_flag`
  // calls, which makes allow_private index 2 below.
  auto calls = all<parser::CallExpression>(front, "lib");
  for (auto* call : calls) {
    const std::string callee = testing::nameOf(call->callee.get());
    if (callee == "SUPPRESS_WARNING" || callee == "allow_private") {
      EXPECT_TRUE(annotation::isMarkedAsFake(call)) << callee;
    }
  }
  EXPECT_TRUE(annotation::isMarkAsAllowPrivate(calls[2]));
  // Warning 13 is dropped within c only.
  ErrorLog& log = front.compiler().getErrorLog();
  // The same warning is logged twice and only its location differs: the last statement of c is
  // suppressed, the declaration of a is not.
  log.warn(WarningCode::ImplicitBoolConversion, {c->body->body.back()->getLoc()});
  EXPECT_EQ(log.getWarnings().size(), 0u);
  log.warn(WarningCode::ImplicitBoolConversion, {a->getLoc()});
  EXPECT_EQ(log.getWarnings().size(), 1u);

  auto* constructor = all<parser::ConstructorDeclaration>(front, "lib").front();
  EXPECT_TRUE(annotation::isMarkedAsPureSetConstr(constructor));
  EXPECT_TRUE(constructor->body->body.empty());

  auto fake = all<parser::Identifier>(front, "lib", "INTERNAL");
  EXPECT_TRUE(fake.empty());  // removed with its statement
  auto* kept = all<parser::Identifier>(front, "lib", "allow_private").front();
  // The library is not loaded here, so the name refers to the stand-alone fake symbol kept by
  // `StdLib`.
  EXPECT_EQ(global_annotation::getSymbolOfDecl(kept), Loader::StdLib::getFakeSymbol("allow_private"));
}

TEST(Intrinsics, UnsafeCastWithTheLibrary) {
  FrontEnd front(
      {{"lib", "module L {\nvoid f(int v) {\nint a = unsafe_cast<int>(v);\nint b = unsafe_cast<int, int>(v);\n}\n}",
        true}});
  auto casts = all<parser::Identifier>(front, "lib", "unsafe_cast");
  ASSERT_EQ(casts.size(), 2u);
  // The front end is built without the `false` of the other tests, so the library is present and
  // its own symbol can be found by its full name.
  const auto unsafeCast = front.finder().getSymbolByFqnOrNull("System.Inner.unsafe_cast");
  ASSERT_TRUE(unsafeCast);
  EXPECT_EQ(global_annotation::getSymbolOfDecl(casts[0]), unsafeCast);
  // The identifier's parent is the node carrying the type arguments, and that node's parent is the
  // call. The cast is unchecked, so it relies on exactly these two levels.
  auto* call = static_cast<parser::CallExpression*>(casts[0]->parent->parent);
  EXPECT_TRUE(annotation::isMarkAsUnsafeCast(call));
  EXPECT_TRUE(annotation::isMarkedAsFake(call));
  EXPECT_FALSE(annotation::isMarkedAsFake(casts[1]));
}

TEST(Intrinsics, UserCodeNamesAreOrdinary) {
  FrontEnd front({{"main", "FORCE_INLINE;\nint x = unsafe_cast<int>(1);"}}, false);
  EXPECT_EQ(front.diagnostics(), (Strings{"E0001 `FORCE_INLINE' has not been declared @ main 1:0",
                                          "E0001 `unsafe_cast' has not been declared @ main 2:8"}));
}

// Three shapes must come through unchanged: a plain name, a sequence holding FORCE_INLINE with no
// second item to take its place, and no initialiser at all.
TEST(Intrinsics, SimplifierLeavesOtherInitialisersAlone) {
  parser::SyntaxTreeDelegate make{{parser::SyntaxTreeDelegate::Options::LINK_PARENTS}};
  auto plain = make.createVariableDeclarator(make.createIdentifier("x", false), make.createIdentifier("y", true));
  std::vector<std::unique_ptr<parser::Expression>> one;
  one.push_back(make.createIdentifier("FORCE_INLINE", true));
  auto single = make.createVariableDeclarator(
      make.createIdentifier("z", false), make.createGroupExpression(make.createSequenceExpression(std::move(one))));
  auto empty = make.createVariableDeclarator(make.createIdentifier("w", false), nullptr);
  // Kept to compare identity afterwards, since an equal-looking replacement node would also be a
  // failure.
  parser::Expression* before = single->init.get();
  // The simplifier receives raw pointers while the `unique_ptr`s here keep owning the declarators.
  // The null initialiser of `empty` must be passed over, not followed.
  ISimplifierAfterLinker::create()->unwrapForceInlineInitializers({plain.get(), single.get(), empty.get()});
  EXPECT_EQ(testing::nameOf(plain->init.get()), "y");
  EXPECT_EQ(single->init.get(), before);
  EXPECT_EQ(empty->init, nullptr);
}

}  // namespace
}  // namespace zorv::compiler
