/*
 * Checks how SourceMapGenerator turns mappings into base 64 VLQ text and JSON, mostly by comparing
 * the exact output. One table of cases drives the ways of putting mappings in: addMapping is held
 * against the expected text and then serves as the reference for appending by texts, by indexes
 * and through a SegmentWriter. Results are compared both as written text and as read back through
 * a SourceMapConsumer. The remaining tests cover refused mappings, escaping, file and root, source
 * contents and moves.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sourcemap/SourceMapConsumer.h"
#include "sourcemap/SourceMapGenerator.h"
#include "tests/sourcemap/SourceMapTestUtil.h"

namespace zorv::sourcemap {
namespace {

using test::errorOf;

// Without a name the segment has four fields instead of five, "AAAA" rather than "AAAAA".
Mapping from(Position generated, Position original, const std::string& source, const std::string& name = "") {
  return Mapping(generated, original, source, name);
}

std::string mappingsOf(const std::vector<Mapping>& added) {
  // The third argument false keeps validation on: addMapping then throws for a mapping that is not
  // valid.
  SourceMapGenerator generator("", "", false);
  for (const Mapping& m : added) generator.addMapping(m);
  return generator.serializeMappings();
}

struct MappingCase {
  const char* what;
  // In the order of adding, which need not be the generated order.
  std::vector<Mapping> added;
  // Cases added only for the segment writer leave this empty, since that test compares with
  // addMapping instead.
  std::string mappings;
};

const std::vector<MappingCase> mappingCases = {
    {"none", {}, ""},
    {"one", {from({1, 0}, {1, 0}, "a.js")}, "AAAA"},
    {"generated only", {Mapping(Position(3, 4))}, ";;I"},
    {"same line", {from({1, 0}, {1, 0}, "a.js"), from({1, 5}, {1, 5}, "a.js")}, "AAAA,KAAK"},
    {"next line", {from({1, 0}, {1, 0}, "a.js"), from({2, 0}, {2, 0}, "a.js")}, "AAAA;AACA"},
    {"deltas run on across lines",
     {from({1, 0}, {1, 0}, "a.js"), from({1, 5}, {1, 5}, "a.js"), from({2, 0}, {2, 0}, "a.js"), Mapping(Position(3, 4)),
      from({3, 4}, {2, 1}, "a.js", "x")},
     "AAAA,KAAK;AACL;I,AAACA"},
    {"repeat written once", {from({1, 2}, {1, 0}, "a.js"), from({1, 2}, {1, 0}, "a.js")}, "EAAA"},
    {"same place, other source", {from({1, 2}, {1, 0}, "a.js"), from({1, 2}, {1, 0}, "b.js")}, "EAAA,ACAA"},
    {"same place, other original", {from({1, 2}, {1, 0}, "a.js"), from({1, 2}, {3, 0}, "a.js")}, "EAAA,AAEA"},
    {"sources and names by first use",
     {from({1, 0}, {1, 0}, "b.js", "y"), from({1, 1}, {1, 0}, "a.js", "x"), from({1, 2}, {1, 0}, "b.js", "x")},
     "AAAAA,CCAAC,CDAAA"},
    {"out of order is sorted", {from({2, 0}, {2, 0}, "a.js"), from({1, 0}, {1, 0}, "a.js")}, "AAAA;AACA"},
    {"blank lines", {from({1, 3}, {1, 0}, "a.js"), from({4, 1}, {1, 0}, "a.js")}, "GAAA;;;CAAA"},
    {"original column back", {from({1, 0}, {2, 7}, "a.js"), from({1, 3}, {2, 1}, "a.js")}, "AACO,GAAN"},
};

TEST(SourceMapGeneratorTest, Mappings) {
  for (const MappingCase& c : mappingCases) EXPECT_EQ(mappingsOf(c.added), c.mappings) << c.what;
}

// Every mapping of a reader over the generator, in generated order.
std::string readBack(const SourceMapGenerator& generator) {
  std::string text;
  SourceMapConsumer::fromSourceMap(generator).eachMapping(
      [&](const Mapping& m, void*) {
        // Renders a mapping as "1:0>a.js:1:0:x ", so a whole map compares as one string and a
        // failure shows where it differs.
        text += std::to_string(m.generated.line) + ":" + std::to_string(m.generated.column) + ">" + m.source + ":" +
                std::to_string(m.original.line) + ":" + std::to_string(m.original.column) + ":" + m.name + " ";
      },
      nullptr, SourceMapConsumer::BY_GENERATED);
  return text;
}

// Appends a mapping with a source by the indexes of its source and name.
void appendByIndex(SourceMapGenerator& generator, const Mapping& m) {
  // A mapping without a source has no index to pass, so it goes through the overload that takes
  // texts.
  if (m.source.empty()) {
    generator.appendMapping(m.generated, m.original, m.source, m.name);
    return;
  }
  // An index of -1 stands for no name. The two index calls may run in either order, which is
  // harmless because sources and names are numbered separately.
  generator.appendMapping(m.generated, m.original, generator.sourceIndex(m.source),
                          m.name.empty() ? -1 : generator.nameIndex(m.name));
}

// Appending, by texts or by indexes, writes mappings out at once and falls back to
// keeping them when they come out of order or are not valid: either way everything
// reads as if they were added.
TEST(SourceMapGeneratorTest, AppendingIsAdding) {
  for (const MappingCase& c : mappingCases) {
    SourceMapGenerator added("", "", false);
    SourceMapGenerator appended("", "", false);
    SourceMapGenerator indexed("", "", false);
    // Each mapping goes to all three generators in step, so they can be compared after any number
    // of them.
    const auto addToEach = [&](const Mapping& m) {
      added.addMapping(m);
      appended.appendMapping(m.generated, m.original, m.source, m.name);
      appendByIndex(indexed, m);
    };
    const auto expectEachAsAdded = [&] {
      // toString compares the lists and the encoded text; readBack compares what a reader makes of
      // them.
      EXPECT_EQ(appended.toString(), added.toString()) << c.what;
      EXPECT_EQ(readBack(appended), readBack(added)) << c.what;
      EXPECT_EQ(indexed.toString(), added.toString()) << c.what;
      EXPECT_EQ(readBack(indexed), readBack(added)) << c.what;
    };
    for (const Mapping& m : c.added) addToEach(m);
    // Comparing here, before more is added, also shows that writing and reading leave a generator
    // able to take further mappings.
    expectEachAsAdded();

    // Then more, before, between and after what is there, with a new source and name.
    for (const Mapping& m :
         {from({1, 1}, {4, 2}, "c.js", "z"), from({5, 0}, {1, 0}, "a.js", "x"), from({5, 3}, {2, 2}, "c.js")}) {
      // What this exercises depends on the case. After "none" the three come in order, whereas
      // after "same line", which ends at 1:5, the one at 1:1 comes too late and has to be sorted
      // in.
      addToEach(m);
    }
    expectEachAsAdded();
  }

  // A generator that only appended is read back for addMapping and applySourceMap.
  const std::vector<Mapping> inOrder = {from({1, 0}, {1, 0}, "b.js", "y"), from({1, 4}, {3, 1}, "a.js"),
                                        from({3, 2}, {2, 9}, "b.js", "x"), from({3, 7}, {1, 0}, "a.js", "y")};
  SourceMapGenerator added("out.js", "", false);
  SourceMapGenerator appended("out.js", "", false);
  // The generated positions rise from 1:0 to 3:7, so no append here comes out of order.
  for (const Mapping& m : inOrder) {
    added.addMapping(m);
    appended.appendMapping(m.generated, m.original, m.source, m.name);
  }
  // Stands for the map of b.js. The mapping to b.js 1:0 is redirected to inner.ts 7:3, and the one
  // to b.js 2:9 finds the entry at 2:0 and goes to inner.ts 8:4. Those to a.js stay.
  SourceMapGenerator inner("b.js", "", false);
  inner.addMapping(from({1, 0}, {7, 3}, "inner.ts", "w"));
  inner.addMapping(from({2, 0}, {8, 4}, "inner.ts"));
  added.applySourceMap(SourceMapConsumer(inner.toString()), "", "");
  appended.applySourceMap(SourceMapConsumer(inner.toString()), "", "");
  EXPECT_EQ(appended.toString(), added.toString());
  added.addMapping(from({2, 0}, {1, 0}, "d.js"));
  appended.addMapping(from({2, 0}, {1, 0}, "d.js"));
  EXPECT_EQ(appended.toString(), added.toString());
}

// The segment writer encodes into room past the mappings text and falls back to the
// general way like appendMapping: mappings through it read as if they were added,
// also when they outgrow the room many times over, jump many lines at once, come out
// of order or are not valid.
TEST(SourceMapGeneratorTest, SegmentWriterIsAppending) {
  std::vector<MappingCase> cases = mappingCases;
  // The reference holds only until cases grows again, because push_back may move the elements. It
  // must be filled before the next case is pushed.
  MappingCase& many = cases.emplace_back(MappingCase{"beyond the room", {}, ""});
  for (std::int32_t i = 0; i < 3000; ++i) {
    const std::int32_t line = 1 + i / 7 + 3000 * (i / 500);
    // The products must fit in 32 bits; the largest, 2999 * 104729 = 314082271, does. The
    // remainders make the original positions leap back and forth, which gives long deltas of both
    // signs.
    many.added.push_back(from({line, (i % 7) * 100000 + i}, {1 + (i * 7919) % 100000, (i * 104729) % 65536},
                              i % 3 == 0 ? "a.js" : "b.js", i % 5 == 0 ? "n" + std::to_string(i % 97) : ""));
  }
  cases.push_back({"invalid in the middle",
                   {from({1, 0}, {1, 0}, "a.js"), from({1, 4}, {0, 3}, "b.js", "x"), from({1, 6}, {1, 2}, "a.js")},
                   ""});
  for (const MappingCase& c : cases) {
    SourceMapGenerator added("", "", false);
    SourceMapGenerator written("", "", false);
    {
      // The optional lets the writer end and start again in the middle of a case. The block ends
      // it for good before the generator is read below.
      std::optional<SourceMapGenerator::SegmentWriter> writer(std::in_place, written);
      for (const Mapping& m : c.added) {
        // Remembers whether addMapping took the mapping, as the writer has to accept and refuse
        // the same ones.
        const bool addedIt = errorOf([&] { added.addMapping(m); }) == "no exception";
        if (m.source.empty()) {
          // The writer is ended before appendMapping is called on its generator directly, and a
          // new one picks up from there.
          writer.reset();
          written.appendMapping(m.generated, m.original, m.source, m.name);
          writer.emplace(written);
          continue;
        }
        // Indexes are fetched before the append is validated, so a refused mapping still leaves
        // its source and name in the lists. Unlike appendMapping, sourceIndex and nameIndex are
        // called here while the writer is alive.
        const std::int32_t source = written.sourceIndex(m.source);
        const std::int32_t name = m.name.empty() ? -1 : written.nameIndex(m.name);
        EXPECT_EQ(errorOf([&] { writer->append(m.generated, m.original, source, name); }) == "no exception", addedIt)
            << c.what;
      }
    }
    EXPECT_EQ(readBack(written), readBack(added)) << c.what;
    // Only the lists differ where an invalid mapping registered its source and name.
    EXPECT_EQ(written.serializeMappings(), added.serializeMappings()) << c.what;
  }
}

TEST(SourceMapGeneratorTest, AppendingAnInvalidMappingThrowsAndRegistersNothing) {
  SourceMapGenerator generator("", "", false);
  generator.appendMapping({1, 0}, {1, 0}, "a.js", "");
  EXPECT_EQ(errorOf([&] {
              generator.appendMapping({1, 4}, {0, 3}, "b.js", "x");
            }),
            "Invalid mapping: { generated: {1, 4}, source: b.js, original: {0, 3},name: x}");
  // Shows that the refused mapping did not move the base of the deltas: M is 6, counted from the
  // accepted column 0. Counted from the refused column 4 it would be 2, written E.
  generator.appendMapping({1, 6}, {1, 2}, "a.js", "");
  EXPECT_EQ(generator.toString(), R"({"version":3,"sources":["a.js"],"names":[],"mappings":"AAAA,MAAE"})");
}

TEST(SourceMapGeneratorTest, WholeText) {
  // sources, names and mappings are written even when nothing was added, whereas file and
  // sourceRoot are left out when empty.
  EXPECT_EQ(SourceMapGenerator("", "", false).toString(), R"({"version":3,"sources":[],"names":[],"mappings":""})");

  SourceMapGenerator generator("", "", false);
  generator.addMapping(from({1, 0}, {1, 0}, "a.js"));
  generator.addMapping(from({1, 5}, {1, 5}, "a.js"));
  generator.addMapping(from({2, 0}, {2, 0}, "a.js"));
  generator.addMapping(Mapping(Position(3, 4)));
  generator.addMapping(from({3, 4}, {2, 1}, "a.js", "x"));
  EXPECT_EQ(generator.toString(),
            R"({"version":3,"sources":["a.js"],"names":["x"],"mappings":"AAAA,KAAK;AACL;I,AAACA"})");
}

// File names need not be UTF-8, the JSON text must be: a byte outside a well-formed
// sequence becomes U+FFFD ("\xEF\xBF\xBD"), well-formed ones stay as they are.
TEST(SourceMapGeneratorTest, NamesThatAreNotUtf8BecomeValidJson) {
  // Replacement goes byte by byte, not once per broken sequence: the overlong E0 80 AF gives
  // three. In C3 followed by "(", only the C3 is replaced and the bracket is kept.
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string name, written;
  } cases[] = {
      {"/p/caf\xC3\xA9-\xE2\x82\xAC-\xF0\x9F\x98\x80.zorv", "/p/caf\xC3\xA9-\xE2\x82\xAC-\xF0\x9F\x98\x80.zorv"},
      {"/p/\xFF.zorv", "/p/" + R + ".zorv"},
      {"/p/\xC3", "/p/" + R},                               // cut short at the end
      {"/p/\xC3(", "/p/" + R + "("},                        // no continuation byte
      {"/p/\xC0\xAF", "/p/" + R + R},                       // overlong "/"
      {"/p/\xE0\x80\xAF", "/p/" + R + R + R},               // overlong, three bytes
      {"/p/\xED\xA0\x80", "/p/" + R + R + R},               // a surrogate
      {"/p/\xF4\x90\x80\x80", "/p/" + R + R + R + R},       // beyond U+10FFFF
      {"/p/\x80\xE2\x82\xAC", "/p/" + R + "\xE2\x82\xAC"},  // a stray continuation byte
  };
  for (const Case& c : cases) {
    SourceMapGenerator generator("", "", false);
    generator.setFile(c.name);
    // The same name serves as file and as source, so both places in the JSON are checked.
    generator.addMapping(from({1, 0}, {1, 0}, c.name));
    EXPECT_EQ(generator.toString(), R"({"version":3,"file":")" + c.written + R"(","sources":[")" + c.written +
                                        R"("],"names":[],"mappings":"AAAA"})")
        << c.written;
  }
}

TEST(SourceMapGeneratorTest, FileAndSourceRoot) {
  SourceMapGenerator generator("", "", false);
  generator.setFile("out.js");
  EXPECT_EQ(generator.toString(), R"({"version":3,"file":"out.js","sources":[],"names":[],"mappings":""})");
  // Setting an empty file takes the member out again rather than writing an empty one.
  generator.setFile("");
  EXPECT_EQ(generator.toString(), R"({"version":3,"sources":[],"names":[],"mappings":""})");

  // The root is written as given: its trailing slash stays here, and none is added to the next
  // one.
  EXPECT_EQ(SourceMapGenerator("o.js", "/src/", true).toString(),
            R"({"version":3,"file":"o.js","sourceRoot":"/src/","sources":[],"names":[],"mappings":""})");
  EXPECT_EQ(SourceMapGenerator("", "web://h", false).toString(),
            R"({"version":3,"sourceRoot":"web://h","sources":[],"names":[],"mappings":""})");
}

TEST(SourceMapGeneratorTest, SourcesContent) {
  SourceMapGenerator generator("", "", false);
  generator.addMapping(from({1, 0}, {1, 0}, "a.js"));
  generator.setSourceContent("a.js", "x");
  EXPECT_EQ(generator.toString(),
            R"({"version":3,"sources":["a.js"],"sourcesContent":["x"],"names":[],"mappings":"AAAA"})");
  // sourcesContent runs parallel to sources, so a source without content needs a null to hold its
  // place.
  generator.addMapping(from({1, 1}, {1, 0}, "b.js"));
  EXPECT_EQ(generator.toString(),
            R"({"version":3,"sources":["a.js","b.js"],"sourcesContent":["x",null],"names":[],"mappings":"AAAA,CCAA"})");
  generator.setSourceContent("a.js", "y");
  // Content for a source that no mapping uses is accepted but not written.
  generator.setSourceContent("c.js", "unused");
  EXPECT_EQ(generator.toString(),
            R"({"version":3,"sources":["a.js","b.js"],"sourcesContent":["y",null],"names":[],"mappings":"AAAA,CCAA"})");
  // Empty content removes the entry. With none left, the whole sourcesContent member goes, rather
  // than staying as a list of nulls.
  generator.setSourceContent("a.js", "");
  generator.setSourceContent("c.js", "");
  EXPECT_EQ(generator.toString(), R"({"version":3,"sources":["a.js","b.js"],"names":[],"mappings":"AAAA,CCAA"})");
  EXPECT_EQ(generator.generateSourcesContent({"a.js", "b.js"}, ""), (std::vector<std::string>{"", ""}));
}

TEST(SourceMapGeneratorTest, SourceContentKeysAreRelativeToTheRoot) {
  SourceMapGenerator generator("", "/src", false);
  generator.addMapping(from({1, 0}, {1, 0}, "/src/lib/a.js"));
  generator.setSourceContent("/src/lib/a.js", "A");
  generator.setSourceContent("b.js", "B");
  // Absolute and relative spellings find the same content, because both the stored key and the one
  // looked up are taken relative to the root: "/src/lib/a.js" and "lib/a.js" meet at "lib/a.js".
  EXPECT_EQ(generator.generateSourcesContent({"/src/lib/a.js", "lib/a.js", "/src/b.js", "b.js"}, "/src"),
            (std::vector<std::string>{"A", "A", "B", "B"}));
  // With no root given, the names are looked up as they are, which shows that the keys were stored
  // in their relative form.
  EXPECT_EQ(generator.generateSourcesContent({"lib/a.js", "b.js"}, ""), (std::vector<std::string>{"A", "B"}));
  // Only the content keys become relative; the source itself is written as it was added.
  EXPECT_EQ(
      generator.toString(),
      R"({"version":3,"sourceRoot":"/src","sources":["/src/lib/a.js"],"sourcesContent":["A"],"names":[],"mappings":"AAAA"})");
}

TEST(SourceMapGeneratorTest, StringsAreEscapedLikeJson) {
  SourceMapGenerator generator("", "", false);
  // The length is given because the text holds a zero byte, at which a plain literal would end
  // after 6 of its 11 bytes. Control characters are escaped, while 0x7F, the two-byte UTF-8
  // character and "/" pass through.
  generator.addMapping(from({1, 0}, {1, 0}, "dir/\"q\"\\.js", std::string("a\nb\t\x01\x1f\0\x7f\xc3\xa9/", 11)));
  EXPECT_EQ(generator.toString(),
            "{\"version\":3,\"sources\":[\"dir/\\\"q\\\"\\\\.js\"],"
            "\"names\":[\"a\\nb\\t\\u0001\\u001F\\u0000\x7f\xc3\xa9/\"],\"mappings\":\"AAAAA\"}");
}

TEST(SourceMapGeneratorTest, InvalidMappingsRegisterNothing) {
  SourceMapGenerator generator("", "", false);
  // A name needs a source to go with it, and the refusal must come before x enters the names, as
  // the empty lists at the end show.
  EXPECT_EQ(errorOf([&] {
              generator.addMapping(from({1, 0}, {0, -1}, "", "x"));
            }),
            "Invalid mapping: { generated: {1, 0}, source: , original: {0, -1},name: x}");
  EXPECT_EQ(errorOf([&] {
              generator.addMapping(from({1, 0}, {0, 3}, "a.js"));
            }),
            "Invalid mapping: { generated: {1, 0}, source: a.js, original: {0, 3},name: }");
  // An absent original position prints as {0, -1}.
  EXPECT_EQ(errorOf([&] { generator.addMapping(Mapping(Position(-7, -2))); }),
            "Invalid mapping: { generated: {-7, -2}, source: , original: {0, -1},name: }");
  EXPECT_EQ(generator.toString(), R"({"version":3,"sources":[],"names":[],"mappings":""})");
}

TEST(SourceMapGeneratorTest, WithoutValidation) {
  SourceMapGenerator generator("", "", true);
  generator.addMapping(from({1, 0}, {0, -1}, "", "x"));  // a name without a source is not written
  // Lines are written counted from 0, and INT_MIN - 1 wraps round to INT_MAX. Line and column
  // therefore both come out as 2147483647, which is "+/////D".
  generator.addMapping(from({1, 2}, {INT_MIN, INT_MAX}, "a.js"));
  EXPECT_EQ(generator.toString(), R"({"version":3,"sources":["a.js"],"names":["x"],"mappings":"A,EA+/////D+/////D"})");

  // A generated line below 1 cannot be reached by counting lines from 1.
  SourceMapGenerator belowFirstLine("", "", true);
  belowFirstLine.addMapping(Mapping(Position(0, 0)));
  belowFirstLine.addMapping(Mapping(Position(2, 0)));
  EXPECT_EQ(errorOf([&] { belowFirstLine.toString(); }),
            "Invalid mapping: { generated: {0, 0}, source: , original: {0, -1},name: }");
}

TEST(SourceMapGeneratorTest, MovesKeepEverything) {
  static_assert(!std::is_copy_constructible_v<SourceMapGenerator>);
  SourceMapGenerator first("f.js", "", false);
  first.addMapping(from({1, 0}, {1, 0}, "a.js", "n"));
  first.setSourceContent("a.js", "c");
  SourceMapGenerator second(std::move(first));
  SourceMapGenerator third("", "", false);
  // Covers move assignment over an existing generator, after the move constructor above. File,
  // contents, names and mappings must all arrive, and the sources of the moves are not used again.
  third = std::move(second);
  EXPECT_EQ(
      third.toString(),
      R"({"version":3,"file":"f.js","sources":["a.js"],"sourcesContent":["c"],"names":["n"],"mappings":"AAAAA"})");
}

TEST(SourceMapGeneratorTest, JsonDocument) {
  SourceMapGenerator generator("", "", false);
  generator.addMapping(from({1, 0}, {1, 0}, "a.js"));
  const rapidjson::Document json = generator.toJson();
  // An assertion rather than an expectation, since the member lookups below need an object.
  ASSERT_TRUE(json.IsObject());
  EXPECT_EQ(json["version"].GetInt(), 3);
  EXPECT_STREQ(json["sources"][0].GetString(), "a.js");
  EXPECT_STREQ(json["mappings"].GetString(), "AAAA");
  // Misusing the document throws instead of aborting.
  EXPECT_EQ(errorOf([&] { json["sources"].GetString(); }), "JSON value not IsString()");
}

}  // namespace
}  // namespace zorv::sourcemap
