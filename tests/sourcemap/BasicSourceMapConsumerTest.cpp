#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sourcemap/BasicSourceMapConsumerImpl.h"
#include "sourcemap/SourceMapConsumer.h"
#include "sourcemap/SourceMapGenerator.h"
#include "tests/sourcemap/SourceMapTestUtil.h"

namespace zorv::sourcemap {
namespace {

using test::errorOf;

// The mappings text is put between the JSON quotes as it stands, so it must not hold a quote or a
// backslash.
std::string basicMap(const std::string& mappings) {
  return R"({"version":3,"sources":["a.js","b.js"],"names":["x","y"],"mappings":")" + mappings + "\"}";
}

// A mapping list as "GLINE:GCOL sSOURCE OLINE:OCOL nNAME" lines.
std::string describe(const std::vector<std::shared_ptr<Mapping>>& list) {
  std::string result;
  for (const auto& m : list) {
    result += std::to_string(m->generated.line) + ":" + std::to_string(m->generated.column) + " s" +
              std::to_string(m->sourceIndex) + " " + std::to_string(m->original.line) + ":" +
              std::to_string(m->original.column) + " n" + std::to_string(m->nameIndex) + "|";
  }
  return result;
}

TEST(BasicSourceMapConsumerTest, Decoding) {
  struct Case {
    std::string mappings;
    std::string generated;
    std::string original;
  };
  const Case cases[] = {
      {"", "", ""},
      {";;A", "3:0 s-1 0:-1 n-1|", ""},
      {"AAAA", "1:0 s0 1:0 n-1|", "1:0 s0 1:0 n-1|"},
      {"AAAAA", "1:0 s0 1:0 n0|", "1:0 s0 1:0 n0|"},
      {"AAAA,CAAA", "1:0 s0 1:0 n-1|1:1 s0 1:0 n-1|", "1:0 s0 1:0 n-1|1:1 s0 1:0 n-1|"},
      {"AAAA;AAAA", "1:0 s0 1:0 n-1|2:0 s0 1:0 n-1|", "1:0 s0 1:0 n-1|2:0 s0 1:0 n-1|"},
      // Source, original line and column and name run on across lines; the column restarts.
      {"ECEEC;EACCC", "1:2 s1 3:2 n1|2:2 s1 4:3 n2|", "1:2 s1 3:2 n1|2:2 s1 4:3 n2|"},
      {"AAAAAA", "1:0 s0 1:0 n0|", "1:0 s0 1:0 n0|"},
      {",,;,A", "2:0 s-1 0:-1 n-1|", ""},
      // Out of order in the text, sorted by the two orderings.
      {"KCAA,LAAA", "1:0 s1 1:0 n-1|1:5 s1 1:0 n-1|", "1:0 s1 1:0 n-1|1:5 s1 1:0 n-1|"},
      {"AACA,CADA", "1:0 s0 2:0 n-1|1:1 s0 1:0 n-1|", "1:1 s0 1:0 n-1|1:0 s0 2:0 n-1|"},
      {"AACA,EDAA", "1:0 s0 2:0 n-1|1:2 s-1 2:0 n-1|", "1:2 s-1 2:0 n-1|1:0 s0 2:0 n-1|"},
      // Repeated segment texts decode alike through the cache.
      {"CAAC,CAAC,CAAC", "1:1 s0 1:1 n-1|1:2 s0 1:2 n-1|1:3 s0 1:3 n-1|",
       "1:1 s0 1:1 n-1|1:2 s0 1:2 n-1|1:3 s0 1:3 n-1|"},
      // Values are taken as they come: negative columns, unknown indexes.
      {"D,AGAAK", "1:-1 s-1 0:-1 n-1|1:-1 s3 1:0 n5|", "1:-1 s3 1:0 n5|"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<SourceMapConsumerImpl> impl(SourceMapConsumerImpl::create(basicMap(c.mappings)));
    EXPECT_EQ(describe(impl->generatedMappings()), c.generated) << c.mappings;
    EXPECT_EQ(describe(impl->originalMappings()), c.original) << c.mappings;
  }
}

TEST(BasicSourceMapConsumerTest, ListsShareMappings) {
  // "A" has no original position, so it appears in the first list alone; the second entry there
  // must be the very object that the other list holds.
  std::unique_ptr<SourceMapConsumerImpl> impl(SourceMapConsumerImpl::create(basicMap("A,CAAA")));
  ASSERT_EQ(impl->generatedMappings().size(), 2u);
  ASSERT_EQ(impl->originalMappings().size(), 1u);
  EXPECT_EQ(impl->generatedMappings()[1].get(), impl->originalMappings()[0].get());
}

TEST(BasicSourceMapConsumerTest, FailedDecodeLeavesListsEmpty) {
  // Decoding is put off until a list or a lookup needs it, so creating the consumer succeeds. "AA"
  // has a column and a source but no original line, and the later calls fail alike instead of
  // finding lists half filled from the first segment.
  std::unique_ptr<SourceMapConsumerImpl> impl(SourceMapConsumerImpl::create(basicMap("AAAA;AA")));
  EXPECT_EQ(errorOf([&] { impl->generatedMappings(); }), "Found a source, but no line and column");
  EXPECT_EQ(errorOf([&] { impl->originalMappings(); }), "Found a source, but no line and column");
  EXPECT_EQ(errorOf([&] { impl->originalPositionFor(Position(1, 0), AT_OR_BEFORE); }),
            "Found a source, but no line and column");
}

// Declared ahead because Members uses it before its definition further down.
std::string generatedTexts(const std::vector<GeneratedPosition>& list);

TEST(BasicSourceMapConsumerTest, Members) {
  struct Case {
    std::string json;
    std::vector<std::string> sources;
    std::string file;
    std::string sourceRoot;
  };
  // The version may be a string, even with a blank before the 3 and text after it. Source paths
  // are normalized, entries that are not strings come out as ".", duplicates keep their places,
  // and a file name ends at an embedded null character. An absolute source under the root stays
  // whole.
  const Case cases[] = {
      {R"({"version":"3","sources":["./a.js","x/../b.js"],"names":[],"mappings":""})", {"a.js", "b.js"}, "", ""},
      {R"({"version":" 3 rest","sources":[],"names":[],"mappings":""})", {}, "", ""},
      {R"({"version":3,"sourceRoot":"/src","sources":["/src/lib/b.js"],"names":[],"mappings":""})",
       {"/src/lib/b.js"},
       "",
       "/src"},
      {R"({"version":3,"sourceRoot":"src","sources":["/src/lib/b.js"],"names":[],"mappings":""})",
       {"/src/lib/b.js"},
       "",
       "src"},
      {R"({"version":3,"sources":[null,"a.js","a.js",7],"names":[],"mappings":"","other":1})",
       {".", "a.js", "a.js", "."},
       "",
       ""},
      {R"({"version":3,"file":"o\u0000ut.js","sources":[],"names":[],"mappings":""})", {}, "o", ""},
  };
  for (const Case& c : cases) {
    const SourceMapConsumer consumer(c.json);
    EXPECT_EQ(consumer.sources(), c.sources) << c.json;
    EXPECT_EQ(consumer.file(), c.file) << c.json;
    EXPECT_EQ(consumer.sourceRoot(), c.sourceRoot) << c.json;
  }

  // The stored source of an absolute root is relative to it: lookups join it again.
  const SourceMapConsumer rooted(
      R"({"version":3,"sourceRoot":"/src","sources":["/src/lib/b.js"],"names":[],"mappings":"AAAA"})");
  EXPECT_EQ(rooted.originalPositionFor(Position(1, 0), AT_OR_BEFORE).source, "/src/lib/b.js");
  EXPECT_EQ(rooted.generatedPositionFor(OriginalPosition(1, 0, "/src/lib/b.js", ""), AT_OR_BEFORE).line, 1);
  EXPECT_EQ(rooted.generatedPositionFor(OriginalPosition(1, 0, "lib/b.js", ""), AT_OR_BEFORE).line, 1);
  // A root that is not absolute leaves the source as it is.
  const SourceMapConsumer relativeRoot(
      R"({"version":3,"sourceRoot":"src","sources":["/src/lib/b.js"],"names":[],"mappings":"AAAA"})");
  EXPECT_EQ(relativeRoot.generatedPositionFor(OriginalPosition(1, 0, "lib/b.js", ""), AT_OR_BEFORE).line, 0);
  EXPECT_EQ(relativeRoot.generatedPositionFor(OriginalPosition(1, 0, "/src/lib/b.js", ""), AT_OR_BEFORE).line, 1);
  std::unique_ptr<SourceMapConsumerImpl> impl(SourceMapConsumerImpl::create(
      R"({"version":3,"sourceRoot":"/src","sources":["/src/lib/b.js"],"names":[],"mappings":"AAAA"})"));
  // The callback does nothing; what counts is that after the walk the mapping holds its source
  // text with the root joined.
  impl->eachMapping([](const Mapping&, void*) {}, nullptr, SourceMapConsumer::BY_GENERATED);
  EXPECT_EQ(impl->generatedMappings()[0]->source, "/src/lib/b.js");

  // Repeated sources keep their places; a lookup by text finds the first, and
  // the walk over a line does not look at the sources.
  const SourceMapConsumer repeated(R"({"version":3,"sources":["a.js","a.js"],"names":[],"mappings":"AAAA,CCAA"})");
  EXPECT_EQ(repeated.originalPositionFor(Position(1, 1), AT_OR_BEFORE).source, "a.js");
  EXPECT_EQ(generatedTexts(repeated.allGeneratedPositionsFor(OriginalPosition(1, -1, "a.js", ""))), "1:0--1 1:1--1 ");
}

// The map of the lookup examples: generated 1:0, 1:5, 1:9, 2:0 from a.js 1:0, 1:4, 2:0, 2:1.
SourceMapGenerator lookupGenerator() {
  SourceMapGenerator generator("", "", false);
  generator.addMapping(Mapping(Position(1, 0), Position(1, 0), "a.js", ""));
  generator.addMapping(Mapping(Position(1, 5), Position(1, 4), "a.js", "x"));
  generator.addMapping(Mapping(Position(1, 9), Position(2, 0), "a.js", ""));
  generator.addMapping(Mapping(Position(2, 0), Position(2, 1), "a.js", ""));
  return generator;
}

std::string originalText(const OriginalPosition& p) {
  return p.source + " " + std::to_string(p.line) + ":" + std::to_string(p.column) + " " + p.name;
}

// The last column follows the dash, so "1:9--1" is column 9 with a last column of -1, the value
// before computeColumnSpans has run.
std::string generatedText(const GeneratedPosition& p) {
  return std::to_string(p.line) + ":" + std::to_string(p.column) + "-" + std::to_string(p.lastColumn);
}

std::string generatedTexts(const std::vector<GeneratedPosition>& list) {
  std::string result;
  for (const GeneratedPosition& p : list) result += generatedText(p) + " ";
  return result;
}

TEST(BasicSourceMapConsumerTest, Lookups) {
  const SourceMapGenerator generator = lookupGenerator();
  // The same map read from its text and taken over from the generator.
  for (SourceMapConsumer consumer :
       {SourceMapConsumer(generator.toString()), SourceMapConsumer::fromSourceMap(generator)}) {
    struct OriginalCase {
      Position generated;
      Bias bias;
      std::string expected;
    };
    const OriginalCase originals[] = {
        {{1, 7}, AT_OR_BEFORE, "a.js 1:4 x"},
        {{1, 7}, AT_OR_AFTER, "a.js 2:0 "},
        {{1, 5}, AT_OR_BEFORE, "a.js 1:4 x"},
        {{1, 5}, AT_OR_AFTER, "a.js 1:4 x"},
        {{1, 12}, AT_OR_AFTER, " 0:-1 "},
        {{1, 12}, AT_OR_BEFORE, "a.js 2:0 "},
        {{2, 3}, AT_OR_BEFORE, "a.js 2:1 "},
        {{3, 0}, AT_OR_BEFORE, " 0:-1 "},
        {{1, 0}, static_cast<Bias>(7), "a.js 1:0 "},
    };
    for (const OriginalCase& c : originals) {
      EXPECT_EQ(originalText(consumer.originalPositionFor(c.generated, c.bias)), c.expected)
          << c.generated.line << ":" << c.generated.column << " bias " << c.bias;
    }
    EXPECT_EQ(errorOf([&] { consumer.originalPositionFor(Position(0, 0), AT_OR_BEFORE); }),
              "Line must be greater than or equal to 1, got 0");
    EXPECT_EQ(errorOf([&] { consumer.originalPositionFor(Position(1, -1), AT_OR_BEFORE); }),
              "Column must be greater than or equal to 0, got -1");
    // Both values are out of range here, and the line is the one reported because it is checked
    // first.
    EXPECT_EQ(errorOf([&] { consumer.originalPositionFor(Position(0, -1), AT_OR_BEFORE); }),
              "Line must be greater than or equal to 1, got 0");

    EXPECT_EQ(generatedText(consumer.generatedPositionFor(OriginalPosition(2, 0, "a.js", ""), AT_OR_BEFORE)), "1:9--1");
    // Original column 2 lies between the mapped columns 0 and 4, whose generated columns are 0 and
    // 5.
    EXPECT_EQ(generatedText(consumer.generatedPositionFor(OriginalPosition(1, 2, "a.js", ""), AT_OR_BEFORE)), "1:0--1");
    EXPECT_EQ(generatedText(consumer.generatedPositionFor(OriginalPosition(1, 2, "a.js", ""), AT_OR_AFTER)), "1:5--1");
    EXPECT_EQ(generatedText(consumer.generatedPositionFor(OriginalPosition(9, 0, "a.js", ""), AT_OR_AFTER)), "0:-1--1");
    // An unknown source answers before the position is checked.
    EXPECT_EQ(generatedText(consumer.generatedPositionFor(OriginalPosition(0, -5, "b.js", ""), AT_OR_BEFORE)),
              "0:-1--1");
    EXPECT_EQ(errorOf([&] { consumer.generatedPositionFor(OriginalPosition(1, -1, "a.js", ""), AT_OR_BEFORE); }),
              "Column must be greater than or equal to 0, got -1");

    // Column -1 asks for the whole original line, here 2:0 and 2:1, while -2 is refused below.
    EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(2, -1, "a.js", ""))), "1:9--1 2:0--1 ");
    EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(2, 1, "a.js", ""))), "2:0--1 ");
    EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(2, 2, "a.js", ""))), "");
    // A column between mappings collects those of the next column on that line.
    EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(1, 1, "a.js", ""))), "1:5--1 ");
    EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(3, -1, "a.js", ""))), "");
    EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(1, 2, "b.js", ""))), "");
    EXPECT_EQ(errorOf([&] { consumer.allGeneratedPositionsFor(OriginalPosition(1, -2, "a.js", "")); }),
              "Column must be greater than or equal to 0, got -2");

    // Comes after the lookups above because they expect a last column of -1. A span ends one
    // column before the next mapping on the same generated line: 1:0 ends at 5 - 1 = 4 and 1:5 at
    // 9 - 1 = 8. The last mapping of a line gets 2147483647, and a second call leaves the values
    // as they are.
    consumer.computeColumnSpans();
    EXPECT_EQ(generatedText(consumer.generatedPositionFor(OriginalPosition(2, 0, "a.js", ""), AT_OR_BEFORE)),
              "1:9-2147483647");
    EXPECT_EQ(generatedText(consumer.generatedPositionFor(OriginalPosition(1, 0, "a.js", ""), AT_OR_BEFORE)), "1:0-4");
    EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(1, -1, "a.js", ""))), "1:0-4 1:5-8 ");
    consumer.computeColumnSpans();
    EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(2, -1, "a.js", ""))),
              "1:9-2147483647 2:0-2147483647 ");
  }
}

TEST(BasicSourceMapConsumerTest, AllPositionsOfALineSkipToTheNextMappedLine) {
  const SourceMapConsumer consumer(R"({"version":3,"sources":["a.js"],"names":[],"mappings":"AAAA,EAEA,EAAE"})");
  EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(2, -1, "a.js", ""))), "1:2--1 1:4--1 ");
  EXPECT_EQ(generatedTexts(consumer.allGeneratedPositionsFor(OriginalPosition(2, 0, "a.js", ""))), "");
}

TEST(BasicSourceMapConsumerTest, SourceContents) {
  const SourceMapConsumer plain(R"({"version":3,"sources":["a.js","b.js","c.js"],"names":[],"mappings":"",)"
                                R"("sourcesContent":["A",null]})");
  // The null entry becomes an empty string, and the list keeps its length of 2 although there are
  // three sources.
  EXPECT_EQ(plain.sourcesContent(), (std::vector<std::string>{"A", ""}));
  EXPECT_EQ(plain.sourceContentFor("a.js", false), "A");
  EXPECT_EQ(plain.sourceContentFor("b.js", false), "");
  // A source past the end of the contents counts as having none.
  EXPECT_EQ(plain.sourceContentFor("c.js", false), "");
  // The second argument tells what an unknown source does: with true the answer is an empty
  // string, with false an error that names the source.
  EXPECT_EQ(plain.sourceContentFor("d.js", true), "");
  EXPECT_EQ(errorOf([&] { plain.sourceContentFor("d.js", false); }), "\"d.js\" is not in the SourceMap.");
  EXPECT_FALSE(plain.hasContentsOfAllSources());

  const SourceMapConsumer none(R"({"version":3,"sources":["a.js"],"names":[],"mappings":""})");
  // A map without contents answers with an empty string even for an unknown source, where false
  // would otherwise lead to an error.
  EXPECT_EQ(none.sourceContentFor("x.js", false), "");
  EXPECT_FALSE(none.hasContentsOfAllSources());

  const SourceMapConsumer web(R"({"version":3,"sourceRoot":"web://h/","sources":["a.js"],"names":[],)"
                              R"("mappings":"","sourcesContent":["content of a"]})");
  EXPECT_EQ(web.sources(), std::vector<std::string>{"web://h/a.js"});
  // A source is found by its full form and by its form relative to the root. An unknown one is
  // reported with the root taken off, hence "z.js" in the message below.
  EXPECT_EQ(web.sourceContentFor("web://h/a.js", false), "content of a");
  EXPECT_EQ(web.sourceContentFor("a.js", false), "content of a");
  EXPECT_TRUE(web.hasContentsOfAllSources());
  EXPECT_EQ(errorOf([&] { web.sourceContentFor("web://h/z.js", false); }), "\"z.js\" is not in the SourceMap.");

  const SourceMapConsumer fileRoot(R"({"version":3,"sourceRoot":"file:///r","sources":["/x/a.js"],"names":[],)"
                                   R"("mappings":"","sourcesContent":["FA"]})");
  // The source is an absolute path outside the root's own path, and a lookup by file URL still
  // matches it through the path part.
  EXPECT_EQ(fileRoot.sourceContentFor("file:///x/a.js", false), "FA");

  const SourceMapConsumer hostRoot(R"({"version":3,"sourceRoot":"web://h","sources":["/a.js"],"names":[],)"
                                   R"("mappings":"","sourcesContent":["HA"]})");
  // The root has a host but no path, so the relative name a.js also finds /a.js.
  EXPECT_EQ(hostRoot.sourceContentFor("a.js", false), "HA");

  const SourceMapConsumer repeated(R"({"version":3,"sources":["a.js","a.js"],"names":[],"mappings":"",)"
                                   R"("sourcesContent":["one","two"]})");
  EXPECT_EQ(repeated.sourceContentFor("a.js", false), "one");
  EXPECT_TRUE(repeated.hasContentsOfAllSources());
}

TEST(BasicSourceMapConsumerTest, TakenOverFromAGenerator) {
  SourceMapGenerator generator("out.js", "/r", false);
  // Sources are numbered in the order they are added, so b.js gets index 0 even though its mapping
  // comes last in the sorted list.
  generator.addMapping(Mapping(Position(2, 0), Position(3, 1), "b.js", "y"));
  generator.addMapping(Mapping(Position(1, 4)));
  generator.addMapping(Mapping(Position(1, 0), Position(1, 0), "a.js", ""));
  generator.setSourceContent("/r/a.js", "AA");
  const SourceMapConsumer consumer = SourceMapConsumer::fromSourceMap(generator);
  EXPECT_EQ(consumer.file(), "out.js");
  EXPECT_EQ(consumer.sources(), (std::vector<std::string>{"/r/b.js", "/r/a.js"}));
  // Contents line up with the sources: b.js has none and gets an empty string, and the text set
  // under the full path reaches a.js.
  EXPECT_EQ(consumer.sourcesContent(), (std::vector<std::string>{"", "AA"}));
  EXPECT_EQ(originalText(consumer.originalPositionFor(Position(2, 0), AT_OR_BEFORE)), "/r/b.js 3:1 y");
  // The nearest mapping at or before 1:6 is 1:4, which has no original position. The answer is
  // empty and does not fall back to 1:0.
  EXPECT_EQ(originalText(consumer.originalPositionFor(Position(1, 6), AT_OR_BEFORE)), " 0:-1 ");

  // The generator's sorted order for the generated list, no texts in the mappings.
  BasicSourceMapConsumerImpl impl(generator);
  EXPECT_EQ(describe(impl.generatedMappings()), "1:0 s1 1:0 n-1|1:4 s-1 0:-1 n-1|2:0 s0 3:1 n0|");
  EXPECT_EQ(describe(impl.originalMappings()), "2:0 s0 3:1 n0|1:0 s1 1:0 n-1|");
  EXPECT_EQ(impl.generatedMappings()[2]->source, "");
  // As with maps read from text, both lists hold the same objects.
  EXPECT_EQ(impl.generatedMappings()[2].get(), impl.originalMappings()[0].get());
}

}  // namespace
}  // namespace zorv::sourcemap
