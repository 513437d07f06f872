/*
 * Checks the two ways an existing map gets into a generator. fromSourceMap rebuilds a generator
 * from a reader and normalises the map on the way, while applySourceMap redirects mappings that
 * point into an intermediate file to that file's own origins. Results are compared as complete
 * JSON, for applySourceMap mostly against a second generator given the expected mappings directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sourcemap/SourceMapConsumer.h"
#include "sourcemap/SourceMapGenerator.h"
#include "tests/sourcemap/SourceMapTestUtil.h"

namespace zorv::sourcemap {
namespace {

using test::errorOf;

std::string reimported(const std::string& json) {
  return SourceMapGenerator::fromSourceMap(SourceMapConsumer(json)).toString();
}

TEST(SourceMapImportTest, FromSourceMapWritesTheMapAgain) {
  // These come back unchanged only because they are already in the form the generator writes:
  // mappings sorted, no repeats, every source and name used and listed by first use. A map added
  // here has to keep to that.
  const std::string maps[] = {
      R"({"version":3,"sources":[],"names":[],"mappings":""})",
      R"({"version":3,"sources":["a.js"],"names":[],"mappings":"AAAA"})",
      R"({"version":3,"sources":["a.js","b.js"],"names":["x","y"],"mappings":"AAAAA,KCAAC;;I,ADCCD,CAAA;A"})",
      R"({"version":3,"file":"out.js","sources":["a.js"],"sourcesContent":["one\ntwo"],"names":[],"mappings":";;AAAA"})",
      R"({"version":3,"file":"o.js","sourceRoot":"/r","sources":["a.js"],"names":["n"],"mappings":"AAAAA"})",
  };
  for (const std::string& map : maps) EXPECT_EQ(reimported(map), map);
}

TEST(SourceMapImportTest, FromSourceMapNormalises) {
  struct Case {
    std::string json;
    std::string written;
  };
  // In the first case C puts a.js at column 1 and D steps back to column 0 for "./b.js". Sorting
  // brings b.js to the front, so both lists turn round, and the "./" is dropped.
  const Case cases[] = {
      // The reader's own forms: sorted mappings, sources and names by first use.
      {R"({"version":3,"sources":["a.js","./b.js"],"names":["x","y"],"mappings":"CAAAA,DCAAC"})",
       R"({"version":3,"sources":["b.js","a.js"],"names":["y","x"],"mappings":"AAAAA,CCAAC"})"},
      // Unused sources and their contents drop out; a content is only written with its source.
      {R"({"version":3,"sources":["a.js","b.js"],"sourcesContent":["A","B"],"names":["u"],"mappings":"ACAA"})",
       R"({"version":3,"sources":["b.js"],"sourcesContent":["B"],"names":[],"mappings":"AAAA"})"},
      // Sources under an absolute root are kept relative to it.
      {R"({"version":3,"sourceRoot":"/r/","sources":["/r/x/a.js"],"names":[],"mappings":"AAAA"})",
       R"({"version":3,"sourceRoot":"/r/","sources":["x/a.js"],"names":[],"mappings":"AAAA"})"},
      {R"({"version":3,"sources":["a.js"],"names":[],"mappings":"AAAA,AAAA"})",
       R"({"version":3,"sources":["a.js"],"names":[],"mappings":"AAAA"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(reimported(c.json), c.written) << c.json;

  // D is -1, a generated column below 0. The reader takes it and the generator refuses it. In the
  // next map F is -2, which puts the original line at 1 - 2 = -1.
  EXPECT_EQ(errorOf([] { reimported(R"({"version":3,"sources":[],"names":[],"mappings":"D"})"); }),
            "Invalid mapping: { generated: {1, -1}, source: , original: {0, -1},name: }");
  EXPECT_EQ(errorOf([] { reimported(R"({"version":3,"sources":["a.js"],"names":[],"mappings":"AAFA"})"); }),
            "Invalid mapping: { generated: {1, 0}, source: a.js, original: {-1, 0},name: }");

  // An indexed map is written as one plain map; its sources need no contents.
  EXPECT_EQ(reimported(R"({"version":3,"sections":[{"offset":{"line":1,"column":2},"map":)"
                       R"({"version":3,"sources":["a.js"],"names":["x"],"mappings":"AAAAA;AACA"}}]})"),
            R"({"version":3,"sources":["a.js"],"names":["x"],"mappings":";EAAAA;AACA"})");
}

// The map of an intermediate file min.js: its 1:0 comes from orig.js 1:0 (named
// z), its 1:4 from orig.js 1:2.
const std::string MIN_MAP =
    R"({"version":3,"file":"min.js","sources":["orig.js"],"sourcesContent":["ORIG"],"names":["z"],)"
    R"("mappings":"AAAAA,IAAE"})";

SourceMapGenerator generatorOf(const std::string& root, const std::vector<Mapping>& mappings) {
  SourceMapGenerator generator("out.js", root, false);
  for (const Mapping& mapping : mappings) generator.addMapping(mapping);
  // SourceMapGenerator cannot be copied, so returning it by value relies on its move constructor.
  return generator;
}

TEST(SourceMapImportTest, ApplySourceMapRedirectsMappingsIntoTheFile) {
  SourceMapGenerator generator =
      generatorOf("", {Mapping(Position(1, 0), Position(1, 0), "min.js", "n"),
                       Mapping(Position(1, 10), Position(1, 6), "min.js", ""),
                       Mapping(Position(2, 0), Position(5, 5), "other.js", "w"),
                       Mapping(Position(3, 0), Position(2, 0), "min.js", "v"), Mapping(Position(3, 4))});
  // With no source file given, the map's own "file", min.js, decides which mappings are
  // redirected. The one to min.js 1:6 has no exact entry and takes the nearest before it on that
  // line, 1:4, which leads to orig.js 1:2. Where the entry has a name, it replaces the old one, z
  // for n. "maps/" is put before the new source.
  generator.applySourceMap(SourceMapConsumer(MIN_MAP), "", "maps/");
  SourceMapGenerator expected =
      generatorOf("", {Mapping(Position(1, 0), Position(1, 0), "maps/orig.js", "z"),
                       Mapping(Position(1, 10), Position(1, 2), "maps/orig.js", ""),
                       Mapping(Position(2, 0), Position(5, 5), "other.js", "w"),
                       // min.js has nothing on its line 2: the mapping stays.
                       Mapping(Position(3, 0), Position(2, 0), "min.js", "v"), Mapping(Position(3, 4))});
  // The content of orig.js comes along from the applied map, under the new path.
  expected.setSourceContent("maps/orig.js", "ORIG");
  EXPECT_EQ(generator.toString(), expected.toString());

  // Without a map path and with a source file that no mapping uses: the sets are
  // rebuilt from the mappings, which stay as they are.
  SourceMapGenerator untouched = generatorOf(
      "", {Mapping(Position(1, 0), Position(1, 0), "b.js", "q"), Mapping(Position(1, 1), Position(1, 0), "a.js", "p")});
  // This map has no "file", so the source file must be named here.
  untouched.applySourceMap(SourceMapConsumer(R"({"version":3,"sources":[],"names":[],"mappings":""})"), "x.js", "");
  EXPECT_EQ(untouched.toString(),
            R"({"version":3,"file":"out.js","sources":["b.js","a.js"],"names":["q","p"],"mappings":"AAAAA,CCAAC"})");
}

TEST(SourceMapImportTest, ApplySourceMapUnderASourceRoot) {
  SourceMapGenerator generator = generatorOf("/w", {Mapping(Position(1, 0), Position(1, 4), "lib/min.js", "")});
  // The absolute "/w/lib/min.js" matches the mapping's "lib/min.js" because both are compared
  // relative to the root. In the same way "/w/maps" joined with orig.js ends up as "maps/orig.js".
  generator.applySourceMap(SourceMapConsumer(MIN_MAP), "/w/lib/min.js", "/w/maps");
  SourceMapGenerator expected = generatorOf("/w", {Mapping(Position(1, 0), Position(1, 2), "maps/orig.js", "")});
  expected.setSourceContent("maps/orig.js", "ORIG");
  EXPECT_EQ(generator.toString(), expected.toString());
}

TEST(SourceMapImportTest, ApplySourceMapNeedsAFile) {
  SourceMapGenerator generator = generatorOf("", {Mapping(Position(1, 0), Position(1, 0), "a.js", "")});
  // Taken before the failing call, to show afterwards that the refusal changed nothing.
  const std::string before = generator.toString();
  EXPECT_EQ(errorOf([&] {
              generator.applySourceMap(SourceMapConsumer(R"({"version":3,"sources":[],"names":[],"mappings":""})"), "",
                                       "");
            }),
            "SourceMapGenerator::applySourceMap requires either an explicit source file, or the source map's "
            "\"file\" property. Both were omitted.");
  EXPECT_EQ(generator.toString(), before);

  // A listed source without a content entry counts as having none.
  EXPECT_EQ(
      errorOf([&] {
        // sourcesContent is one entry shorter than sources, so l.js has no element to look up.
        generator.applySourceMap(
            SourceMapConsumer(
                R"({"version":3,"file":"a.js","sources":["k.js","l.js"],"sourcesContent":["K"],"names":[],"mappings":""})"),
            "", "");
      }),
      "no exception");
}

}  // namespace
}  // namespace zorv::sourcemap
