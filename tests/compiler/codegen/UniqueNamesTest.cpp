// The short-name sequence, the '$' rules and the fixed-purpose names, over a
// hand-filled reserved set.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/codegen/IdGenerator.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using global_annotation::NameType;
using testing::FrontEnd;

class HandFilledNames : public ::testing::Test {
 protected:
  FunctionDeclaration* function(size_t index) { return functions().at(index); }
  std::vector<FunctionDeclaration*> functions() {
    std::vector<FunctionDeclaration*> found;
    for (Node* n : testing::allNodes(front.program("t"))) {
      if (isa<FunctionDeclaration>(n)) found.push_back(static_cast<FunctionDeclaration*>(n));
    }
    return found;
  }
  // Every name handed out is reserved; short names are taken at file scope too.
  // They stay in the generator's record and stay out of the caller's sets.
  void expectShortNameRecorded(const std::string& name) {
    EXPECT_TRUE(ids.isReserved(name)) << name;
    EXPECT_TRUE(ids.isTakenAtFileScope(name)) << name;
  }

  // Functions 0 and 1 stand at file level, 2 is a method named like function 0.
  FrontEnd front{{{"t", "void f() { }\nvoid g() { }\nclass K { void f() { } }"}}, false};
  NodeModifiersManager modifiers{front.finder()};
  MultiImplInterfaceInfo multiImpl{front.finder()};
  std::unordered_set<std::string> reserved{"a", "c"};
  std::unordered_set<std::string> fileScope;
  IdGenerator ids{front.finder(), modifiers, multiImpl, &reserved, &fileScope};
};

TEST_F(HandFilledNames, ShortNamesRunThroughTheAlphabetSkippingReservedNames) {
  const std::unordered_set<std::string> before = reserved;
  std::vector<std::string> names;
  // All one- and two-letter names and the three-letter ones up to "am".
  while (names.empty() || names.back() != "amm") names.push_back(ids.getUniqIdName());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), (std::vector<std::string>{"b", "d", "e", "f"}));
  EXPECT_EQ(names[23], "z");
  EXPECT_EQ(names[24], "A");
  EXPECT_EQ(names[49], "Z");
  EXPECT_EQ(names[50], "aa");
  EXPECT_EQ(names[51], "ab");
  std::unordered_set<std::string> distinct;
  for (const std::string& name : names) {
    EXPECT_FALSE(before.contains(name)) << name;
    EXPECT_TRUE(distinct.insert(name).second) << name;
    expectShortNameRecorded(name);
  }
  // Reserved words are passed over: the neighbours follow each other.
  struct Row {
    const char* name;
    const char* next;
  };
  for (const Row& row : std::vector<Row>{{"dn", "dp"}, {"ie", "ig"}, {"im", "io"}, {"ZZ", "aaa"}, {"alk", "alm"}}) {
    auto at = std::find(names.begin(), names.end(), row.name);
    ASSERT_NE(at, names.end()) << row.name;
    ASSERT_NE(at + 1, names.end()) << row.name;
    EXPECT_EQ(*(at + 1), row.next);
  }
}

// A run of reserved names, at the start of the sequence or after a free name, is
// passed over as a whole, and the names after it follow on.
TEST_F(HandFilledNames, RunsOfReservedNamesArePassedOverTogether) {
  struct Case {
    std::unordered_set<std::string> reserved;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"b", "c", "d", "f"}, {"a", "e", "g", "h"}},
      {{"a", "b", "c"}, {"d", "e", "f"}},
      {{"a", "c", "e", "g"}, {"b", "d", "f", "h"}},
  };
  for (const Case& c : cases) {
    std::unordered_set<std::string> ownReserved = c.reserved;
    std::unordered_set<std::string> ownFileScope;
    IdGenerator own{front.finder(), modifiers, multiImpl, &ownReserved, &ownFileScope};
    std::vector<std::string> names;
    for (size_t i = 0; i < c.expected.size(); ++i) names.push_back(own.getUniqIdName());
    EXPECT_EQ(names, c.expected);
  }
}

TEST_F(HandFilledNames, FixedPurposeNamesComeFromTheSameSequence) {
  const auto fullName = static_cast<NameType>(1);
  const auto instanceTest = static_cast<NameType>(2);
  EXPECT_EQ(ids.getUniqIdName(), "b");
  EXPECT_EQ(ids.getTmpVarName(), "d");
  EXPECT_EQ(ids.getCachedHasOwnPropertyName(), "e");
  EXPECT_EQ(ids.getCachedHasOwnPropertyName(), "e");
  EXPECT_EQ(ids.getAbiName(fullName), "f");
  EXPECT_EQ(ids.getAbiName(instanceTest), "g");
  EXPECT_EQ(ids.getAbiName(fullName), "f");
  EXPECT_EQ(ids.getCachedHasOwnPropertyName(), "e");
  EXPECT_EQ(ids.getTmpVarName(), "h");
  for (const char* name : {"b", "d", "e", "f", "g", "h"}) expectShortNameRecorded(name);
}

TEST_F(HandFilledNames, ExternalConversionNamesAreKeptPerTypeInTheCallersMap) {
  std::unordered_map<ZorvType, std::string> cache;
  const std::string forInt = ids.getFromExternalConvertFuncName(Types::INT(), cache);
  EXPECT_EQ(forInt, "b");
  EXPECT_EQ(ids.getFromExternalConvertFuncName(Types::STRING(), cache), "d");
  EXPECT_EQ(ids.getFromExternalConvertFuncName(Types::INT(), cache), "b");
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(HandFilledNames, BasedNamesGetDollarsAppendedWhileReserved) {
  FunctionDeclaration* fileLevel = function(0);
  FunctionDeclaration* method = function(2);
  reserved.insert("x");
  EXPECT_EQ(ids.genUniqNameBased("x", fileLevel), "x$");
  EXPECT_EQ(ids.genUniqNameBased("x", fileLevel), "x$$");
  EXPECT_EQ(ids.genUniqNameBased("free", fileLevel), "free");
  EXPECT_EQ(ids.genUniqNameBased("free", fileLevel), "free$");
  for (const char* name : {"x$", "x$$", "free", "free$"}) {
    EXPECT_TRUE(reserved.contains(name)) << name;
    EXPECT_TRUE(fileScope.contains(name)) << name;
  }
  // Below file level the name is reserved but not taken at file scope.
  EXPECT_EQ(ids.genUniqNameBased("y", method), "y");
  EXPECT_TRUE(reserved.contains("y"));
  EXPECT_FALSE(fileScope.contains("y"));
  // A short name never takes a based name.
  reserved.erase("a");
  EXPECT_EQ(ids.genUniqNameBased("a", method), "a");
  EXPECT_EQ(ids.getUniqIdName(), "b");
}

TEST_F(HandFilledNames, FileScopedNamesGetDollarsPrependedOncePerDeclaration) {
  FunctionDeclaration* first = function(0);
  FunctionDeclaration* second = function(2);  // also named "f"
  FunctionDeclaration* free = function(1);
  fileScope.insert("f");
  EXPECT_EQ(ids.getMangledFileScopedSymbolName(first), "$f");
  EXPECT_EQ(ids.getMangledFileScopedSymbolName(first), "$f");
  EXPECT_EQ(ids.getMangledFileScopedSymbolName(second), "$$f");
  EXPECT_EQ(ids.getMangledFileScopedSymbolName(first), "$f");
  EXPECT_EQ(ids.getMangledFileScopedSymbolName(free), "g");
  // A free name is recorded as the tree's own text; read again from the record.
  EXPECT_EQ(ids.getMangledFileScopedSymbolName(free), "g");
  EXPECT_EQ(ids.getMangledFileScopedSymbolName(second), "$$f");
  for (const char* name : {"$f", "$$f", "g"}) {
    EXPECT_TRUE(reserved.contains(name)) << name;
    EXPECT_TRUE(fileScope.contains(name)) << name;
  }
}

TEST_F(HandFilledNames, HandedOutShortNamesAreTakenForEveryLaterName) {
  FunctionDeclaration* method = function(2);
  FunctionDeclaration* fileLevelG = function(1);
  // Reserved through the generator before the sequence reaches them: passed over.
  EXPECT_EQ(ids.genUniqNameBased("e", method), "e");
  ids.addHostName("f");
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) names.push_back(ids.getUniqIdName());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "g", "h"}));
  // A based name, a file-scoped name and a host substitute never take a handed-out name.
  EXPECT_EQ(ids.genUniqNameBased("b", method), "b$");
  EXPECT_EQ(ids.genUniqNameBased("d", function(0)), "d$");
  EXPECT_EQ(ids.getMangledFileScopedSymbolName(fileLevelG), "$g");
  // A reserved name the sequence passed over is not taken at file scope by it.
  EXPECT_TRUE(ids.isReserved("c"));
  EXPECT_FALSE(ids.isTakenAtFileScope("c"));
  EXPECT_TRUE(ids.isTakenAtFileScope("f"));
  // Names the sequence has not reached, or cannot reach, are free.
  for (const char* name : {"i", "aa", "ab$", "abcdefghijk", "$b", "b1"}) {
    EXPECT_FALSE(ids.isReserved(name)) << name;
    EXPECT_FALSE(ids.isTakenAtFileScope(name)) << name;
  }
  // The sequence goes on past the names reserved so far.
  EXPECT_EQ(ids.getUniqIdName(), "i");
}

TEST(IdGenerator, FakeNamesAreEmptyOrStartWithALessThanSign) {
  struct Row {
    const char* name;
    bool fake;
  };
  for (const Row& row : std::vector<Row>{
           {"", true}, {"<a", true}, {"<", true}, {"a<b", false}, {"a", false}, {" <", false}, {"$", false}}) {
    EXPECT_EQ(IdGenerator::isFakeName(row.name), row.fake) << '"' << row.name << '"';
  }
}

}  // namespace
}  // namespace zorv::compiler
