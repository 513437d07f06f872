/*
 * Checks what parseFiles leaves in getPrograms: the user's programs in input order, then those of
 * the standard library, unless disableStdLib was called before parsing or a user file failed to
 * parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/driver/Compiler.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

TEST(StandardLibraryPhase, LibraryFollowsTheUserProgramsUnlessSwitchedOff) {
  const std::vector<ZorvInputFile> inputs = {{"/a.zorv", "", false}, {"/b.zorv", "", false}};
  auto compiler = ICompiler::create();
  ASSERT_TRUE(compiler->parseFiles(inputs, {}));
  const auto& programs = compiler->getPrograms();
  // Two user files and 37 library files: index 2 is the first of the library, back() the last. A
  // file added to the library changes this count.
  ASSERT_EQ(programs.size(), 2u + 37u);
  EXPECT_EQ(*programs[0]->path, "/a.zorv");
  EXPECT_EQ(*programs[1]->path, "/b.zorv");
  EXPECT_EQ(*programs[2]->path, "/zorv/stdlib/src/Externals/DOM.zorv");
  EXPECT_EQ(*programs.back()->path, "/zorv/stdlib/src/System/UInteger32.zorv");

  auto withoutLibrary = ICompiler::create();
  withoutLibrary->disableStdLib();
  ASSERT_TRUE(withoutLibrary->parseFiles(inputs, {}));
  EXPECT_EQ(withoutLibrary->getPrograms().size(), 2u);
}

TEST(StandardLibraryPhase, NotLoadedWhenAFileFailsToParse) {
  auto compiler = ICompiler::create();
  EXPECT_FALSE(
      compiler->parseFiles({{"/a.zorv", "", false}, {"/b.zorv", "}", false}}, {ICompiler::ParseFilesOpt::QUIET}));
  // Just /a.zorv is left: the stray brace in /b.zorv yields no program.
  EXPECT_EQ(compiler->getPrograms().size(), 1u);
}

}  // namespace
}  // namespace zorv::compiler
