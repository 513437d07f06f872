/*
 * Exercises the Filesystem helpers in two groups. FilesystemPathsTest works on text and mostly on
 * paths expected not to exist, where resolvePath cleans up the string; FilesystemTest gives its
 * tests a fresh real directory with files and symbolic links, where results are canonical. A
 * recurring rule is that names are taken byte for byte, with no shell expansion. The random-path
 * test compares resolvePath with a slow step-by-step model of the same rules.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Filesystem.h"

namespace zorv::common {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A fresh directory under the system temp dir, removed with everything in it.
class FilesystemTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the six X characters in place, hence the writable string. The root is made
  // canonical because resolvePath returns canonical paths for existing files, and the temp
  // directory may itself be reached through a link; without this step the comparisons would fail
  // there.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zorv-fs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = fs::canonical(pattern).string();
  }
  // The error_code overload keeps a failed removal from throwing. remove_all deletes symbolic
  // links themselves without following them, so links back up the tree do not make it loop.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::string path(const std::string& rel) const { return root + "/" + rel; }
  // Creates or truncates the file; its directory must exist already. The temporary stream is
  // closed at the end of the statement, so the bytes are written before the next call, and binary
  // mode keeps them unchanged.
  void touch(const std::string& rel, const std::string& content = "") const {
    std::ofstream(path(rel), std::ios::binary) << content;
  }
  void mkdir(const std::string& rel) const { fs::create_directories(path(rel)); }

  std::string root;
};

std::string cwd() { return fs::current_path().string(); }

// Sets an environment variable for one test.
class EnvVar {
 public:
  // Copies the old value before changing it, since setenv may invalidate the pointer getenv
  // returned. A null value removes the variable.
  EnvVar(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) {
      saved = old;
      hadValue = true;
    }
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvVar() {
    if (hadValue) {
      ::setenv(name, saved.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

 private:
  const char* name;
  std::string saved;
  // Tells a variable that was set to an empty string from one that was not set, so the destructor
  // restores the right state.
  bool hadValue = false;
};

TEST(FilesystemPathsTest, ResolvePathCleansUpMissingPathsAsText) {
  struct Case {
    std::string path, expected;
  };
  const Case cases[] = {
      {"/nowhere/a/b/../c", "/nowhere/a/c"},
      {"/nowhere/./x/", "/nowhere/x"},
      {"/nowhere//x", "/nowhere/x"},
      {"/nowhere/x//../y", "/nowhere/x/y"},   // ".." removes only the empty component
      {"/nowhere/a/./../b", "/nowhere/a/b"},  // "." is the component ".." removes
      {"/nowhere/a/b/../../c", "/nowhere/c"},
      {"/../nowhere/a/../b", "/../nowhere/a/../b"},  // a leading "/../" stays with all after it
      {"/nowhere/a/..", "/nowhere/a/.."},            // a trailing "/.." is not resolved
      {"/nowhere/../x", "/x"},
      {"/nowhere/x///", "/nowhere/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Filesystem::resolvePath(c.path), c.expected) << c.path;
  }
}

// The clean-up of a missing path, step by step on the text, as its rules read.
std::string cleanUpByRepeatedReplacement(std::string p) {
  // Removes the leftmost "/../" with the component before it, then searches again from the start.
  // In "/nowhere/a/b/../c" dots is 12 and before is 10, so five characters, "/b/..", go and
  // "/nowhere/a/c" is left. This must run before the "/./" and "//" passes: a "." or an empty
  // component is what ".." removes, so "/nowhere/a/./../b" gives "/nowhere/a/b" and not
  // "/nowhere/b".
  for (;;) {
    const auto dots = p.find("/../");
    // A match at 0 ends the whole pass, so later "/../" parts stay too, as in
    // "/../nowhere/a/../b".
    if (dots == std::string::npos || dots == 0) {
      break;
    }
    const auto before = p.rfind('/', dots - 1);
    if (before == std::string::npos) {
      break;
    }
    p.erase(before, dots + 3 - before);
  }
  // Searching from the start after each erase handles overlaps: "/././" becomes "/./" and then
  // "/".
  for (auto at = p.find("/./"); at != std::string::npos; at = p.find("/./")) {
    p.erase(at + 1, 2);  // "/./" becomes "/"
  }
  for (auto at = p.find("//"); at != std::string::npos; at = p.find("//")) {
    p.erase(at, 1);  // "//" becomes "/"
  }
  if (p.size() > 1 && p.back() == '/') {
    p.pop_back();
  }
  return p;
}

TEST(FilesystemPathsTest, CleanUpMatchesTheStepwiseRulesOnRandomPaths) {
  const Strings fragments{"/", "/", ".", "..", "a", "bc"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string p = "/zorv-no-such-dir";
    const int length = static_cast<int>(rng() % 12);
    for (int i = 0; i < length; ++i) {
      p += fragments[rng() % fragments.size()];
    }
    // The prefix is 17 characters long, so "/.." fills positions 17 to 19 and must be followed by
    // the end or a slash. A name such as "/..a" is still compared.
    if (p.find("/..") == 17 && (p.size() == 20 || p[20] == '/')) {
      continue;  // "/zorv-no-such-dir/.." exists ("/"): realpath answers instead
    }
    ASSERT_EQ(Filesystem::resolvePath(p), cleanUpByRepeatedReplacement(p)) << p;
  }
}

// A path from the command line has been expanded by the shell already: every byte
// is part of a name, whether the file exists or not.
TEST(FilesystemPathsTest, ResolvePathTakesMissingPathsLiterally) {
  EnvVar home("HOME", "/nowhere/home");
  EnvVar var("ZORV_FS_TEST_VAR", "/nowhere/var");
  const Strings names{"notes backup.js",   "x[1].js",  "*.js", "$HOME/x", "~/x",   "~",
                      "$ZORV_FS_TEST_VAR", "$((1+2))", "'q'",  "\"dq\"",  "a|b;c", "$(touch ran)",
                      "`touch ran`",       "   "};
  for (const auto& name : names) {
    EXPECT_EQ(Filesystem::resolvePath("/nowhere/" + name), "/nowhere/" + name) << name;
    EXPECT_EQ(Filesystem::resolvePath(name), cwd() + "/" + name) << name;
  }
  EXPECT_EQ(Filesystem::resolvePath(""), cwd());
  // Had a shell run the "touch ran" names, this file would now exist.
  EXPECT_FALSE(Filesystem::isExist(cwd() + "/ran"));
}

// Existing files whose names a shell would expand: with "my" and "x1.js" beside
// them, a path expanded again would name those instead.
TEST_F(FilesystemTest, ResolvePathTakesExistingNamesLiterally) {
  const Strings names{"my prog.zorv", "my", "x[1].js", "x1.js", "$(touch ran).zorv", "~x.zorv", "*.zorv", "~"};
  // The files are all created before the first lookup, so a pattern such as "x[1].js" would find
  // its rival x1.js if it were expanded.
  for (const auto& name : names) {
    touch(name);
  }
  for (const auto& name : names) {
    EXPECT_EQ(Filesystem::resolvePath(path(name)), path(name)) << name;
  }
  EXPECT_FALSE(Filesystem::isExist(path("ran")));

  // Existing paths are canonical: links and "." / ".." resolved.
  mkdir("d");
  fs::create_symlink(path("d"), path("link"));
  EXPECT_EQ(Filesystem::resolvePath(path("link/../d/./")), path("d"));
  EXPECT_EQ(Filesystem::toAbsolutePath(path("link")), path("d"));
}

TEST(FilesystemPathsTest, UrlPathEncodesEveryByteAUrlPathCannotHoldAsIs) {
  struct Case {
    std::string path, url;
  };
  // Bytes are encoded one at a time with upper-case hex digits: the UTF-8 pair C3 A9 becomes
  // %C3%A9, and "%" itself becomes %25 so that it cannot be read as an escape. The last row passes
  // the length 6 because a string built from the literal alone would end at the NUL.
  const Case cases[] = {
      {"/home/u/build/app.zorv.js.map", "/home/u/build/app.zorv.js.map"},
      {"/a-b_c.d~e/!$&'()*+,;=:@/Z9", "/a-b_c.d~e/!$&'()*+,;=:@/Z9"},
      {"/out\nx.js.map", "/out%0Ax.js.map"},
      {"/my prog.map", "/my%20prog.map"},
      {"/100%.map", "/100%25.map"},
      {"/a#b?c.map", "/a%23b%3Fc.map"},
      {"/q\"<>[\\]^`{|}.map", "/q%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D.map"},
      {"/caf\xC3\xA9/\xFF\x7F\t.map", "/caf%C3%A9/%FF%7F%09.map"},
      {std::string("/nul\0x", 6), "/nul%00x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Filesystem::toUrlPath(c.path), c.url) << c.path;
}

TEST(FilesystemPathsTest, PathTextOperations) {
  struct Case {
    std::string path, base, dir, ext, noExt;
  };
  // baseName and dirName ignore a trailing slash. getExt and rmExt go by the last dot in the whole
  // text, even one in a directory name: "dir.d/file" splits into "dir" and ".d/file". For
  // ".bashrc" both are expected to be empty.
  const Case cases[] = {
      {"a/b/", "b", "a", "", "a/b/"},
      {"/", "", "", "", "/"},
      {"a/b", "b", "a", "", "a/b"},
      {"/a", "a", "/", "", "/a"},
      {"a", "a", ".", "", "a"},
      {"", "", "", "", ""},
      {".bashrc", ".bashrc", ".", "", ""},
      {"a.tar.gz", "a.tar.gz", ".", ".gz", "a.tar"},
      {"dir.d/file", "file", "dir.d", ".d/file", "dir"},
      {"x/Main.ZORV", "Main.ZORV", "x", ".ZORV", "x/Main"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Filesystem::baseName(c.path), c.base) << c.path;
    EXPECT_EQ(Filesystem::dirName(c.path), c.dir) << c.path;
    EXPECT_EQ(Filesystem::getExt(c.path), c.ext) << c.path;
    EXPECT_EQ(Filesystem::rmExt(c.path), c.noExt) << c.path;
  }

  EXPECT_EQ(Filesystem::join("a", "b"), "a/b");
  EXPECT_EQ(Filesystem::join("a/", "b"), "a/b");
  EXPECT_EQ(Filesystem::join("", "b"), "b");
  EXPECT_EQ(Filesystem::join("a", ""), "a/");
  EXPECT_EQ(Filesystem::join("a", "/b"), "a//b");
  EXPECT_EQ(Filesystem::join(Strings{"a", "b", "c"}), "a/b/c");

  EXPECT_EQ(Filesystem::normalizePath("\\a\\\\b\\"), "/a/b");
  EXPECT_EQ(Filesystem::normalizePath("/"), "");
  EXPECT_EQ(Filesystem::normalizePath("a//b///c"), "a/b/c");
  EXPECT_EQ(Filesystem::toLocalFormat("a\\b/c"), "a/b/c");
  EXPECT_EQ(Filesystem::toNetworkFormat("a\\b"), "a\\b");
  EXPECT_TRUE(Filesystem::isSameFile("/a/b", "/a/b"));
  EXPECT_FALSE(Filesystem::isSameFile("/a/b", "/a//b"));
}

TEST_F(FilesystemTest, StatusTestsFollowLinks) {
  touch("f");
  mkdir("d");
  fs::create_symlink(path("f"), path("lf"));
  fs::create_symlink(path("d"), path("ld"));
  fs::create_symlink(path("none"), path("dangling"));
  struct Case {
    std::string rel;
    bool exists, file, dir;
  };
  for (const Case& c :
       {Case{"f", true, true, false}, Case{"d", true, false, true}, Case{"lf", true, true, false},
        Case{"ld", true, false, true}, Case{"dangling", false, false, false}, Case{"none", false, false, false}}) {
    EXPECT_EQ(Filesystem::isExist(path(c.rel)), c.exists) << c.rel;
    EXPECT_EQ(Filesystem::isFile(path(c.rel)), c.file) << c.rel;
    EXPECT_EQ(Filesystem::isDirectory(path(c.rel)), c.dir) << c.rel;
  }

  Filesystem::FileId file{}, linkToFile{}, dir{}, linkToDir{}, none{};
  ASSERT_TRUE(Filesystem::getFileId(path("f"), &file));
  ASSERT_TRUE(Filesystem::getFileId(path("lf"), &linkToFile));
  ASSERT_TRUE(Filesystem::getFileId(path("d"), &dir));
  ASSERT_TRUE(Filesystem::getFileId(path("ld/."), &linkToDir));
  EXPECT_TRUE(file == linkToFile);
  EXPECT_TRUE(dir == linkToDir);
  EXPECT_FALSE(file == dir);
  EXPECT_FALSE(Filesystem::getFileId(path("dangling"), &none));
}

TEST_F(FilesystemTest, ListIncludesDotEntriesAndRefusesNonDirectories) {
  touch("f");
  Strings names = Filesystem::list(root);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Strings{".", "..", "f"}));

  try {
    Filesystem::list(path("f"));
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "path:" + path("f") + " is not a directory");
  }
  EXPECT_THROW(Filesystem::list(path("missing")), std::runtime_error);
}

TEST_F(FilesystemTest, Mkdirp) {
  EXPECT_EQ(Filesystem::mkdirp(path("a/b/c")), 0);
  EXPECT_TRUE(Filesystem::isDirectory(path("a/b/c")));
  // The intermediate directory must be open to its owner alone (0700). The mask drops set-id and
  // sticky bits, which may be inherited from the parent.
  EXPECT_EQ(fs::status(path("a/b")).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(Filesystem::mkdirp(path("a/b/c/")), 0);  // existing directories are fine

  touch("file");
  EXPECT_EQ(Filesystem::mkdirp(path("file/b/c")), -1);
  EXPECT_EQ(Filesystem::mkdirp(path("file")), -1);

  // The name exceeds the system's length limit. errno is checked afterwards, so mkdirp must not
  // overwrite it once the call has failed.
  EXPECT_EQ(Filesystem::mkdirp(root + "/" + std::string(4096, 'x')), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(FilesystemTest, FilesRecursivelyInBreadthFirstNameOrder) {
  mkdir("sub/deeper");
  mkdir("asub");
  touch("b.zorv");
  touch("a.zorv");
  touch("x.txt");
  touch("sub/c.zorv");
  touch("sub/deeper/d.zorv");
  touch("asub/e.zorv");
  fs::create_symlink(path("none"), path("dangling.zorv"));  // cannot be examined: a file

  // Files of a directory come before those of its subdirectories, with names sorted on each level,
  // so asub/e.zorv follows dangling.zorv. x.txt is dropped by the extension.
  EXPECT_EQ(Filesystem::getFilesRecursively(root, ".zorv"),
            (Strings{path("a.zorv"), path("b.zorv"), path("dangling.zorv"), path("asub/e.zorv"), path("sub/c.zorv"),
                     path("sub/deeper/d.zorv")}));
  EXPECT_EQ(Filesystem::getFilesRecursively(path("sub/"), ""),
            (Strings{path("sub/c.zorv"), path("sub/deeper/d.zorv")}));
  EXPECT_THROW(Filesystem::getFilesRecursively(path("x.txt"), ""), std::runtime_error);
}

TEST_F(FilesystemTest, FilesRecursivelyEndsOnLinksBackUpTheTree) {
  mkdir("a/b");
  touch("a/b/f.zorv");
  fs::create_symlink(root, path("a/b/up"));           // back to the start
  fs::create_symlink(path("a"), path("a/b/parent"));  // back to an inner directory
  fs::create_symlink(path("a/b"), path("alias"));     // the same directory twice

  // The directory a/b is reachable as a/b and as alias and must be read once, so f.zorv appears
  // under just one of the two names; either is accepted.
  const Strings files = Filesystem::getFilesRecursively(root, ".zorv");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0] == path("a/b/f.zorv") || files[0] == path("alias/f.zorv")) << files[0];
}

TEST_F(FilesystemTest, LoadFile) {
  const std::string bytes("a\0b\r\n\xFF\xFE", 7);
  touch("bin", bytes);
  EXPECT_EQ(Filesystem::loadFile(path("bin")), bytes);
  touch("empty");
  EXPECT_EQ(Filesystem::loadFile(path("empty")), "");

  const std::string big(200000, 'z');
  touch("big", big);
  EXPECT_EQ(Filesystem::loadFile(path("big")), big);

  try {
    Filesystem::loadFile(path("missing"));
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Can't open file:" + path("missing"));
  }
  mkdir("dir");
  // On Linux a directory can be opened for reading and fails at the first read, so checking the
  // open alone would not be enough.
  EXPECT_THROW(Filesystem::loadFile(path("dir")), std::runtime_error);
}

}  // namespace
}  // namespace zorv::common
