/*
 * Checks the URL, path and JSON helpers against tables of input and expected output. Parsing and
 * generating URLs are tested as inverses; normalizing, joining and relativizing then show how URL
 * prefixes and plain paths are treated alike. The last test covers the JSON member lookup and its
 * two kinds of error.
 */
#include <gtest/gtest.h>

#include <string>

#include "sourcemap/LibUtil.h"
#include "tests/sourcemap/SourceMapTestUtil.h"

namespace zorv::sourcemap::LibUtil {
namespace {

using test::errorOf;

// "scheme|userInfo|host|port|path", or "empty".
std::string parts(const Url& url) {
  if (url.isEmpty()) return "empty";
  return url.scheme + "|" + url.userInfo + "|" + url.host + "|" + url.port + "|" + url.path;
}

TEST(LibUtilTest, UrlParseAndGenerate) {
  struct Case {
    std::string text, parts;
  };
  const Case cases[] = {
      {"web://h:8080/a/b?c", "web||h|8080|/a/b?c"},
      {"web://u:p@h/x", "web|u:p|h||/x"},
      {"web://u@h/x", "web||u||@h/x"},  // no word:word before "@": no user information
      {"file:///a/b", "file||||/a/b"},
      {"//h/x", "||h||/x"},
      {"web://h-1/x", "web||h||-1/x"},
      {"a+b-c.d://h.e_f", "a+b-c.d||h.e_f||"},
      {"web://", "web||||"},
      {"h/x", "empty"},
      {"web://h/a b", "empty"},
      {"//", "empty"},
      {"", "empty"},
      {"web:/h", "empty"},
      {" //h", "empty"},
  };
  for (const Case& c : cases) {
    const Url url = urlParse(c.text);
    EXPECT_EQ(parts(url), c.parts) << c.text;
    if (!url.isEmpty()) {
      EXPECT_EQ(urlGenerate(url), c.text) << c.text;
    }
  }
  // This direction has no inverse: an empty Url generates "//", but parsing "//" gives an empty
  // Url.
  EXPECT_EQ(urlGenerate(Url{}), "//");
  EXPECT_EQ(urlGenerate(Url{"", "", "h", "", "/x"}), "//h/x");
  EXPECT_EQ(urlGenerate(Url{"s", "u:p", "h", "1", "/x"}), "s://u:p@h:1/x");
}

TEST(LibUtilTest, IsAbsolute) {
  struct Case {
    std::string path;
    bool absolute;
  };
  // Either a leading slash or a scheme followed by "//" is needed. A data URL therefore does not
  // count as absolute, and join has to treat it separately.
  const Case cases[] = {
      {"/a", true}, {"//", true},   {"web://h/x", true}, {"web://h", true},   {"a/b", false},
      {"", false},  {"./a", false}, {"web:/x", false},   {"data:a,b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAbsolute(c.path), c.absolute) << c.path;
}

TEST(LibUtilTest, Normalize) {
  struct Case {
    std::string path, normalized;
  };
  // A ".." cancels the part before it. Left-over ones are dropped at a root but kept in a relative
  // path: in "a/b/../../../c" two of them use up b and a, and the third remains, giving "../c". A
  // path that cancels out entirely becomes ".".
  const Case cases[] = {
      {"", "."},
      {"/", "/"},
      {"a/./b/../c", "a/c"},
      {"../a", "../a"},
      {"/../a", "/a"},
      {"a//b", "a/b"},
      {"a/b/", "a/b/"},
      {"a/..", "."},
      {"/a/b/../../..", "/"},
      {"a/b/../../../c", "../c"},
      {"a/../b/../..", ".."},
      {"./.", "."},
      {"///a", "///a"},  // "//" starts a URL with an empty host
      {"web://h", "web://h"},
      {"web://h/a/./b", "web://h/a/b"},
      {"web://h/a/../..", "web://h/"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize(c.path), c.normalized) << c.path;
}

TEST(LibUtilTest, Join) {
  struct Case {
    std::string root, path, joined;
  };
  // The root is treated as a directory even without a trailing slash, so "/a/b" and "../c" give
  // "/a/c". A path starting with "//" borrows the root's scheme if there is one, and a path
  // starting with "/" replaces the root's path but keeps its host.
  const Case cases[] = {
      {"web://h/b/", "c", "web://h/b/c"},
      {"a", "/b", "/b"},
      {"", "", "."},
      {"", "a", "a"},
      {"a", "", "a"},
      {"web://", "h", "web://h"},
      {"web://h", "//g", "web://g"},
      {"x", "web://y/z", "web://y/z"},
      {"a", "data:a,b", "data:a,b"},
      {"/a/b", "../c", "/a/c"},
      {"a/b//", "c", "a/b/c"},
      {"web://h", "bar", "web://h/bar"},
      {"web://h/a", "/b", "web://h/b"},
      {"web://h/a/", "../c", "web://h/c"},
      {"a", "//h/x", "//h/x"},
      {"/", "a", "/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(join(c.root, c.path), c.joined) << c.root << " + " << c.path;
}

TEST(LibUtilTest, Relative) {
  struct Case {
    std::string root, path, relative;
  };
  // The root is shortened one level at a time until the path lies below it, with one "../" for
  // each level: "/a/b" becomes "/a" for "/a/c". When no shared parent is found, the path comes
  // back unchanged. Equal paths are not below each other, so they give "../b".
  const Case cases[] = {
      {"/a/b", "/a/b/c", "c"},
      {"/a/b/", "/a/b/c", "c"},
      {"/a/b", "/a/c", "../c"},
      {"/a", "/b", "/b"},
      {"web://h/a", "web://h/b", "../b"},
      {"web://h", "web://g/a", "web://g/a"},
      {"web://h/a/b", "web://h/c/d", "../../c/d"},
      {"/", "/a/b", "a/b"},
      {"", "a/b", "a/b"},
      {".", "./a", "a"},
      {"a", "b", "b"},
      {"/a/b", "/a/b", "../b"},
  };
  for (const Case& c : cases) EXPECT_EQ(relative(c.root, c.path), c.relative) << c.root << " , " << c.path;
}

TEST(LibUtilTest, FindJsonMember) {
  rapidjson::Document json;
  json.Parse(R"({"version":3,"a\u0000b":1,"sources":[]})");
  ASSERT_FALSE(json.HasParseError());
  EXPECT_EQ(findJsonMember(json, "version", true)->value.GetInt(), 3);
  // The explicit length keeps the zero byte in the key. Names are compared in full, so the lookup
  // of "a" below must not match this member.
  EXPECT_EQ(findJsonMember(json, std::string("a\0b", 3), true)->value.GetInt(), 1);
  EXPECT_TRUE(findJsonMember(json, "file", false) == json.MemberEnd());
  EXPECT_TRUE(findJsonMember(json, "a", false) == json.MemberEnd());
  EXPECT_EQ(errorOf([&] { findJsonMember(json, "names", true); }), "\"names\" is a required JSON member.");
  EXPECT_EQ(errorOf([&] { findJsonMember(json["sources"], "version", true); }), "JSON value not IsObject()");
  // The object check applies even to an optional member; the flag decides just what happens when
  // the name is absent.
  EXPECT_EQ(errorOf([&] { findJsonMember(json["sources"], "version", false); }), "JSON value not IsObject()");
}

}  // namespace
}  // namespace zorv::sourcemap::LibUtil
