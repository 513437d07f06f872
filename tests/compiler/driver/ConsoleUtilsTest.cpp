/*
 * Checks how ConsoleUtils matches and strips source extensions, picks an output path and walks
 * directories for sources. The path checks are pure string cases, while the walk checks build a
 * real tree of files and symbolic links in a fresh temporary directory for each test. Listing
 * order is not fixed, so results are sorted, or compared with both possible outcomes, before they
 * are judged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/driver/ConsoleUtils.h"
#include "support/Sanitizers.h"

namespace zorv::compiler {
namespace {

namespace fs = std::filesystem;

TEST(ConsoleUtils, IsFileExt) {
  // Matching ignores case, takes the extension with or without its dot, and looks only at the end
  // of the path. A path that is nothing but ".zorv" does not match, while "dir/.zorv" does; an
  // empty extension matches nothing here.
  struct Case {
    const char* path;
    const char* ext;
    bool match;
  } cases[] = {
      {".zorv", ".zorv", false}, {"a.ZoRv", ".zorv", true},     {"azorv", "zorv", false},
      {"a.zorv", "zorv", true},  {"dir/.zorv", ".zorv", true},  {"a.zorv", "", false},
      {"", ".zorv", false},      {"a.zorvc", ".zorv", false},   {"a.zrv", ".zorv", false},
      {"A.ZRV", ".zrv", true},   {"a.zorv.js", ".zorv", false}, {"x.zorv", ".ZORV", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleUtils::isFileExt(c.path, c.ext), c.match) << c.path << " " << c.ext;
}

TEST(ConsoleUtils, StripExtensions) {
  EXPECT_EQ(ConsoleUtils::stripFileExt("a.ZORV", ".zorv"), "a");
  EXPECT_EQ(ConsoleUtils::stripFileExt("a.zorv", "zorv"), "a");
  EXPECT_EQ(ConsoleUtils::stripFileExt("a.txt", ".zorv"), "a.txt");
  // The whole path is the extension, so it is kept rather than reduced to an empty string.
  EXPECT_EQ(ConsoleUtils::stripFileExt(".zorv", ".zorv"), ".zorv");

  const auto& exts = ConsoleUtils::getZorvExtensions();
  EXPECT_EQ(exts, (std::set<std::string>{".zorv", ".zorvc", ".zrv"}));
  EXPECT_EQ(ConsoleUtils::stripMultipleFileExt("/p/a.b.zorv", exts), "/p/a.b");
  EXPECT_EQ(ConsoleUtils::stripMultipleFileExt("/p/MAIN.ZORVC", exts), "/p/MAIN");
  // An extension on a directory component is left alone; only the end of the path counts.
  EXPECT_EQ(ConsoleUtils::stripMultipleFileExt("/p.zorv/main", exts), "/p.zorv/main");
  EXPECT_EQ(ConsoleUtils::stripMultipleFileExt("/p/main.txt", exts), "/p/main.txt");
}

TEST(ConsoleUtils, ChooseOutputPath) {
  // An explicit output wins whatever the inputs are. Otherwise a single input names the result: a
  // known extension is replaced, so /p/lib.zorvc gives /p/lib.zorv.js, and an unknown one is kept,
  // so /p/notes.txt gives /p/notes.txt.js. With no input or several, the name is app.zorv.js.
  struct Case {
    Maybe<std::string> output;
    std::set<std::string> inputs;
    const char* expected;
  } cases[] = {
      {std::string("/o/out.js"), {"/p/a.zorv", "/p/b.zorv"}, "/o/out.js"},
      {std::string("/o/out.js"), {}, "/o/out.js"},
      {{}, {"/p/main.zorv"}, "/p/main.zorv.js"},
      {{}, {"/p/lib.zorvc"}, "/p/lib.zorv.js"},
      {{}, {"/p/main.ZRV"}, "/p/main.zorv.js"},
      {{}, {"/p/MAIN.ZORV"}, "/p/MAIN.zorv.js"},
      {{}, {"/p/a.b.zorv"}, "/p/a.b.zorv.js"},
      {{}, {"/p/notes.txt"}, "/p/notes.txt.js"},
      {{}, {"/p/noext"}, "/p/noext.js"},
      {{}, {"/p/a.zorv", "/p/b.zorv"}, "app.zorv.js"},
      {{}, {}, "app.zorv.js"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConsoleUtils::chooseOutputPath(c.output, c.inputs), c.expected) << c.expected;
  }
}

class ConsoleUtilsWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs this writable string, not a
    // temporary or a literal.
    std::string pattern = (fs::temp_directory_path() / "zorvc-walk-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  // remove_all deletes symbolic links without following them, so the cyclic trees below are
  // removed without looping.
  void TearDown() override { fs::remove_all(root); }
  void touch(const std::string& rel) {
    fs::create_directories((root / rel).parent_path());
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // walk starts.
    std::ofstream(root / rel) << "x";
  }
  fs::path root;
};

TEST_F(ConsoleUtilsWalk, WalkFindsSourcesAtAnyDepthWithTheDirectoryAsPassed) {
  touch("x.zorv");
  touch("y.txt");
  touch("sub/z.zrv");
  // The directory itself ends in a source extension: it must be entered, not reported as a file.
  touch("sub/lib.zorv/w.ZORVC");
  touch(".hidden/h.zorv");
  // The name matches but the target does not exist, so this link must be absent from the result,
  // unlike sub/link.zorv below.
  fs::create_symlink(root / "missing.zorv", root / "dangling.zorv");
  fs::create_symlink(root / "x.zorv", root / "sub/link.zorv");

  // The trailing slash must not be doubled in the returned paths.
  std::vector<std::string> found = ConsoleUtils::getAllZorvFiles(root.string() + "/");
  std::sort(found.begin(), found.end());
  const std::string dir = root.string() + "/";
  EXPECT_EQ(found, (std::vector<std::string>{dir + ".hidden/h.zorv", dir + "sub/lib.zorv/w.ZORVC",
                                             dir + "sub/link.zorv", dir + "sub/z.zrv", dir + "x.zorv"}));
}

TEST_F(ConsoleUtilsWalk, WalkOfATreeWithoutSourcesIsEmpty) {
  touch("a/b/readme.md");
  EXPECT_TRUE(ConsoleUtils::getAllZorvFiles(root.string()).empty());
}

TEST_F(ConsoleUtilsWalk, WalkEntersALinkedDirectoryButNotACycle) {
  touch("real/a.zorv");
  touch("w/b.zorv");
  fs::create_directory_symlink(root / "real", root / "w/alias");
  // Relative targets resolve from the directory holding the link, so up leads to the root and self
  // back to w.
  fs::create_directory_symlink("..", root / "w/up");
  fs::create_directory_symlink(".", root / "w/self");

  std::vector<std::string> found = ConsoleUtils::getAllZorvFiles((root / "w").string());
  std::sort(found.begin(), found.end());
  const std::string w = (root / "w").string();
  // up/ leads to the root, which is not being walked: it is entered, and its w/ is the
  // cycle. real/ is listed once, by whichever of alias/ and up/real/ the listing meets first.
  const std::vector<std::string> byAlias{w + "/alias/a.zorv", w + "/b.zorv"};
  const std::vector<std::string> byUp{w + "/b.zorv", w + "/up/real/a.zorv"};
  EXPECT_TRUE(found == byAlias || found == byUp) << ::testing::PrintToString(found);
}

// Two links from each directory to the next: the paths double at every level (2^20
// here, which took minutes), while each directory is listed once and each file found once.
TEST_F(ConsoleUtilsWalk, WalkListsEachDirectoryOnceHoweverManyLinksLeadToIt) {
  const int levels = 20;
  std::vector<std::string> expected;
  for (int i = 0; i < levels; ++i) {
    const std::string level = "L" + std::to_string(i);
    touch(level + "/f" + std::to_string(i) + ".zorv");
    // Both sides are made canonical because a file may be found through any mix of a and b links,
    // and the temporary directory may itself lie behind a link. Duplicates are not removed, so a
    // file found twice fails the comparison.
    expected.push_back((fs::canonical(root) / level / ("f" + std::to_string(i) + ".zorv")).string());
    if (i + 1 < levels) {
      fs::create_directory_symlink("../L" + std::to_string(i + 1), root / level / "a");
      fs::create_directory_symlink("../L" + std::to_string(i + 1), root / level / "b");
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> found = ConsoleUtils::getAllZorvFiles((root / "L0").string());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), zorv::testing::timeBudget(5.0));
  std::vector<std::string> files;
  for (const std::string& path : found) files.push_back(fs::canonical(path).string());
  std::sort(files.begin(), files.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
}

TEST_F(ConsoleUtilsWalk, ListingFailureNamesTheDirectory) {
  touch("file.zorv");
  // A regular file cannot be listed as a directory, which forces the error even though its name is
  // that of a source.
  const std::string notADir = (root / "file.zorv").string();
  try {
    ConsoleUtils::getAllZorvFiles(notADir);
    // Reached only if the call returns normally; the error must carry the path exactly as it was
    // passed.
    FAIL() << "no exception";
  } catch (const ConsoleUtils::ErrListDir& e) {
    EXPECT_EQ(e.dir, notADir);
    EXPECT_EQ(std::string(e.what()), "Can't get list of dir: " + notADir);
  }
}

}  // namespace
}  // namespace zorv::compiler
