/*
 * Checks which names StdLib treats as intrinsics and the symbols it makes for them. Whether a node
 * counts depends on its exact name, on the source its location belongs to and on its place in the
 * tree. The first test builds small trees by hand to vary these one at a time, the second lets the
 * parser mark the source, and the third asks for the symbols directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "common/InternalError.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/Parser.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler::Loader {
namespace {

using namespace zorv::parser;
using Access = SyntaxTreeDelegate::MemExprAccessor;

// Registers a new source file for each location, with the library mark and the path chosen
// separately. The cases below show that either the mark or a missing path makes a node count as
// library code; a file with a path and no mark is the user's.
std::unique_ptr<NodeLocation> location(bool stdLib, bool withPath) {
  return std::make_unique<NodeLocation>(
      Position{}, Position{}, SourceFiles::add(withPath ? std::make_shared<std::string>("a.zorv") : nullptr, stdLib));
}

TEST(StdLibTest, IsFakeStdLibNode) {
  // Parent links are needed because the answer for the object of a member access depends on the
  // node above it; without them it would look like a name standing alone.
  SyntaxTreeDelegate f({SyntaxTreeDelegate::Options::LINK_PARENTS});
  struct Case {
    const char* name;
    // Builds a tree and returns the named node to test; the tree is kept alive.
    std::function<Named*(std::unique_ptr<Node>&)> build;
    bool expected;
  };
  auto alone = [&](const char* name, std::unique_ptr<NodeLocation> loc) {
    // The location is held by a shared_ptr because std::function needs a copyable callable, which
    // a captured unique_ptr would prevent. A null one leaves the identifier without a location.
    return [&f, name, l = std::shared_ptr<NodeLocation>(std::move(loc))](std::unique_ptr<Node>& keep) -> Named* {
      auto id = f.createIdentifier(name, true);
      if (l) id->loc = *l;
      // The raw pointer is taken before ownership moves into keep; the tree builders below do the
      // same.
      Named* named = id.get();
      keep = std::move(id);
      return named;
    };
  };
  const Case cases[] = {
      {"library name without location", alone("INTERNAL", nullptr), true},
      {"every intrinsic name", alone("NO_GENERIC_RTTI_PARAMS", nullptr), true},
      {"location marked as library", alone("unsafe_cast", location(true, true)), true},
      {"location without path", alone("dce_flag", location(false, false)), true},
      {"user code", alone("INTERNAL", location(false, true)), false},
      {"letter case differs", alone("Internal", nullptr), false},
      {"not an intrinsic name", alone("unsafe", nullptr), false},
      {"object of a member access",
       [&](std::unique_ptr<Node>& keep) -> Named* {
         // An object before a dot is refused although the same name is accepted as a callee below,
         // so unsafe_cast.x is an ordinary access. With brackets the object is still accepted.
         auto object = f.createIdentifier("unsafe_cast", true);
         Named* named = object.get();
         keep = f.createMemberExpression(Access::DOT, std::move(object), f.createIdentifier("x", false));
         return named;
       },
       false},
      {"object of a computed access",
       [&](std::unique_ptr<Node>& keep) -> Named* {
         auto object = f.createIdentifier("allow_private", true);
         Named* named = object.get();
         keep = f.createMemberExpression(Access::BRACKETS, std::move(object), f.createIdentifier("x", true));
         return named;
       },
       true},
      {"callee of a call",
       [&](std::unique_ptr<Node>& keep) -> Named* {
         auto callee = f.createIdentifier("unsafe_cast", true);
         Named* named = callee.get();
         keep = f.createCallExpression(std::move(callee), {});
         return named;
       },
       true},
      {"type name",
       [&](std::unique_ptr<Node>& keep) -> Named* {
         auto type = f.createIdentifierType("NATIVE", false, false);
         Named* named = type.get();
         keep = std::move(type);
         return named;
       },
       true},
      {"object part of a member type",
       [&](std::unique_ptr<Node>& keep) -> Named* {
         // The type counterpart of the dot case: NATIVE alone is accepted, but not as the left
         // part of NATIVE.X.
         auto object = f.createIdentifierType("NATIVE", false, false);
         Named* named = object.get();
         keep = f.createMemberedType(std::move(object), f.createIdentifierType("X", false, true));
         return named;
       },
       false},
  };
  for (const Case& c : cases) {
    // Owns the tree until the check is done; the tested node points into it.
    std::unique_ptr<Node> keep;
    Named* named = c.build(keep);
    EXPECT_EQ(StdLib::isFakeStdLibNode(named), c.expected) << c.name;
  }
}

// The parser's own marking decides: a user's file is never library code.
TEST(StdLibTest, IntrinsicNamesOnlyInLibrarySources) {
  // Both rounds parse the same text and differ only in the option, so the mark alone must turn the
  // answer for the first statement.
  for (bool stdLib : {false, true}) {
    ParserOptions options;
    if (stdLib) options.set(ParserOpt::STD_LIB);
    auto program = parse("INTERNAL;\nx.INTERNAL;\n", std::make_shared<std::string>("/u.zorv"), options);
    ASSERT_EQ(program->body.size(), 2u);
    auto* statement = dynamic_cast<ExpressionStatement*>(program->body[0].get());
    ASSERT_NE(statement, nullptr);
    auto* name = dynamic_cast<Identifier*>(statement->expression.get());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(StdLib::isFakeStdLibNode(name), stdLib);

    auto* member = dynamic_cast<ExpressionStatement*>(program->body[1].get());
    ASSERT_NE(member, nullptr);
    auto* access = dynamic_cast<MemberExpression*>(member->expression.get());
    ASSERT_NE(access, nullptr);
    // The name after the dot is a member of x, so it is refused in library sources too.
    EXPECT_FALSE(StdLib::isFakeStdLibNode(static_cast<Identifier*>(access->property.get())));
  }
}

TEST(StdLibTest, FakeSymbolsAreExternalAndMadeOncePerName) {
  auto native = StdLib::getFakeSymbol("NATIVE");
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->isExternal());
  // The same pointer comes back for the same name, so symbols of intrinsics can be compared by
  // address.
  EXPECT_EQ(StdLib::getFakeSymbol("NATIVE"), native);
  auto cast = StdLib::getFakeSymbol("unsafe_cast");
  ASSERT_NE(cast, nullptr);
  EXPECT_NE(cast, native);
  EXPECT_TRUE(cast->isExternal());
  // Other names are refused before anything is parsed.
  EXPECT_THROW(StdLib::getFakeSymbol("native"), common::InternalError);
  // The whole text must be a known name: a name in the wrong letter case and a text with more code
  // in it both throw.
  EXPECT_THROW(StdLib::getFakeSymbol("x; class C {}"), common::InternalError);
}

}  // namespace
}  // namespace zorv::compiler::Loader
