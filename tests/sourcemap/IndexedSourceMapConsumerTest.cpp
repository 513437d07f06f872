#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sourcemap/IndexedSourceMapConsumerImpl.h"
#include "sourcemap/SourceMapConsumer.h"
#include "tests/sourcemap/SourceMapTestUtil.h"

namespace zorv::sourcemap {
namespace {

using test::errorOf;

// Both arguments are raw JSON text. An empty map leaves the "map" member out, which gives a
// section with an offset but no mappings.
std::string section(const std::string& offset, const std::string& map) {
  return R"({"offset":)" + offset + (map.empty() ? "" : R"(,"map":)" + map) + "}";
}

std::string indexedMap(const std::vector<std::string>& sections) {
  std::string text = R"({"version":3,"sections":[)";
  for (std::size_t i = 0; i < sections.size(); ++i) text += (i > 0 ? "," : "") + sections[i];
  return text + "]}";
}

// a.js line 1 column 0 at the section's 1:0 (named x), 1:0 again at 2:3 and a
// generated-only mapping at 2:5.
const std::string SECTION_MAP =
    R"({"version":3,"sources":["a.js"],"names":["x"],"mappings":"AAAAA;GAAA,E","sourcesContent":["A"]})";
// The expectations below rest on one mapping, from section place 1:1 to /r/b.js 3:0 named x. The
// name x is second in this map but first in SECTION_MAP, so a merge has to renumber it.
const std::string OTHER_MAP =
    R"({"version":3,"sourceRoot":"/r","sources":["b.js"],"names":["y","x"],"mappings":"CAEAC"})";

// Absent parts print as stored, so a generated-only mapping reads "12:5 s-1 0:-1 n-1|". The source
// and name numbers index the merged lists, not those of a single section.
std::string describe(const std::vector<std::shared_ptr<Mapping>>& list) {
  std::string result;
  for (const auto& m : list) {
    result += std::to_string(m->generated.line) + ":" + std::to_string(m->generated.column) + " s" +
              std::to_string(m->sourceIndex) + " " + std::to_string(m->original.line) + ":" +
              std::to_string(m->original.column) + " n" + std::to_string(m->nameIndex) + "|";
  }
  return result;
}

std::string originalText(const OriginalPosition& p) {
  return p.source + " " + std::to_string(p.line) + ":" + std::to_string(p.column) + " " + p.name;
}

TEST(IndexedSourceMapConsumerTest, LookupsGoToTheSectionAtTheirOffset) {
  const SourceMapConsumer consumer(indexedMap({section(R"({"line":10,"column":5})", SECTION_MAP)}));
  struct Case {
    Position generated;
    std::string expected;
  };
  const Case cases[] = {
      {{11, 5}, "a.js 1:0 x"},                       // the section's first column belongs to it
      {{11, 7}, "a.js 1:0 x"},                       // asks the section for 1:2
      {{12, 3}, "a.js 1:0 "},                        // columns of later lines are not shifted
      {{12, 7}, " 0:-1 "},                           // asks for 2:7: the generated-only mapping at 2:5
      {{11, 4}, " 0:-1 "},                           // before the section
      {{10, 0}, " 0:-1 "},     {{0, -7}, " 0:-1 "},  // nothing to ask: no check of the position
  };
  for (const Case& c : cases) {
    EXPECT_EQ(originalText(consumer.originalPositionFor(c.generated, AT_OR_BEFORE)), c.expected)
        << c.generated.line << ":" << c.generated.column;
  }
  // The section is asked for 2:0 and, searching forward, reaches 2:3. That mapping has no name,
  // hence the trailing blank.
  EXPECT_EQ(originalText(consumer.originalPositionFor(Position(12, 0), AT_OR_AFTER)), "a.js 1:0 ");

  const GeneratedPosition first = consumer.generatedPositionFor(OriginalPosition(1, 0, "a.js", ""), AT_OR_BEFORE);
  EXPECT_EQ(first.line, 12);  // the greatest generated place among equal originals: 2:3
  EXPECT_EQ(first.column, 3);
  const GeneratedPosition onFirstLine = consumer.generatedPositionFor(OriginalPosition(1, 0, "a.js", ""), AT_OR_AFTER);
  EXPECT_EQ(onFirstLine.line, 11);
  EXPECT_EQ(onFirstLine.column, 5);
  EXPECT_EQ(consumer.generatedPositionFor(OriginalPosition(1, 0, "zz.js", ""), AT_OR_BEFORE).line, 0);
  EXPECT_TRUE(consumer.allGeneratedPositionsFor(OriginalPosition(1, -1, "a.js", "")).empty());
}

// The second section starts at generated 2:4 and takes over from there, hiding the first section's
// own mapping at 2:5. The third has the same offset, which the ordering rule allows, and no map,
// so it does not take lookups away from the second.
TEST(IndexedSourceMapConsumerTest, SectionsInOrderAnswerForTheirPart) {
  const SourceMapConsumer consumer(
      indexedMap({section(R"({"line":0,"column":0})", SECTION_MAP), section(R"({"line":1,"column":4})", OTHER_MAP),
                  section(R"({"line":1,"column":4})", "")}));
  EXPECT_EQ(originalText(consumer.originalPositionFor(Position(1, 0), AT_OR_BEFORE)), "a.js 1:0 x");
  EXPECT_EQ(originalText(consumer.originalPositionFor(Position(2, 3), AT_OR_BEFORE)), "a.js 1:0 ");
  EXPECT_EQ(originalText(consumer.originalPositionFor(Position(2, 5), AT_OR_BEFORE)), "/r/b.js 3:0 x");
  EXPECT_EQ(consumer.sources(), (std::vector<std::string>{"a.js", "/r/b.js"}));
  const GeneratedPosition b = consumer.generatedPositionFor(OriginalPosition(3, 0, "/r/b.js", ""), AT_OR_BEFORE);
  EXPECT_EQ(b.line, 2);
  EXPECT_EQ(b.column, 5);

  EXPECT_EQ(consumer.sourceContentFor("a.js", false), "A");
  EXPECT_EQ(consumer.sourceContentFor("/r/b.js", true), "");
  // A listed source without a content has none; only an unknown source throws.
  EXPECT_EQ(consumer.sourceContentFor("/r/b.js", false), "");
  EXPECT_EQ(errorOf([&] { consumer.sourceContentFor("c.js", false); }), "\"c.js\" is not in the SourceMap.");
  // One listed source without content, here /r/b.js, is enough to make this false.
  EXPECT_FALSE(consumer.hasContentsOfAllSources());
}

TEST(IndexedSourceMapConsumerTest, MergedMappings) {
  std::unique_ptr<SourceMapConsumerImpl> impl(SourceMapConsumerImpl::create(
      indexedMap({section(R"({"line":10,"column":5})", SECTION_MAP), section(R"({"line":20})", OTHER_MAP)})));
  // The second section gives no column, which counts as -1, so its mapping at column 1 lands on
  // column 0. Its source gets the next free number, s1, while the name x is shared with the first
  // section and stays n0.
  EXPECT_EQ(describe(impl->generatedMappings()), "11:5 s0 1:0 n0|12:3 s0 1:0 n-1|12:5 s-1 0:-1 n-1|21:0 s1 3:0 n0|");
  // Equal originals are ordered by generated column before generated line.
  EXPECT_EQ(describe(impl->originalMappings()), "12:3 s0 1:0 n-1|11:5 s0 1:0 n0|21:0 s1 3:0 n0|");
  std::vector<std::string> seen;
  // The callback sees source and name as text rather than numbers. The generated-only mapping at
  // 12:5 has no original place and is not visited in this order.
  impl->eachMapping([&](const Mapping& m, void*) { seen.push_back(m.source + "/" + m.name); }, nullptr,
                    SourceMapConsumer::BY_ORIGINAL);
  EXPECT_EQ(seen, (std::vector<std::string>{"a.js/", "a.js/x", "/r/b.js/x"}));
  // Lookups still go through the sections.
  EXPECT_EQ(originalText(impl->originalPositionFor(Position(21, 1), AT_OR_BEFORE)), "/r/b.js 3:0 x");
}

TEST(IndexedSourceMapConsumerTest, FailedMergeLeavesListsEmpty) {
  // The second map's segment has a source but no original line and column. Creating the consumer
  // still succeeds, because the mappings are parsed on demand.
  std::unique_ptr<SourceMapConsumerImpl> impl(SourceMapConsumerImpl::create(
      indexedMap({section(R"({"line":0})", SECTION_MAP),
                  section(R"({"line":5})", R"({"version":3,"sources":[],"names":[],"mappings":"AA"})")})));
  EXPECT_EQ(errorOf([&] { impl->generatedMappings(); }), "Found a source, but no line and column");
  // Asking again must throw again: a half-merged list holding just the first section's mappings
  // would pass for a complete result.
  EXPECT_EQ(errorOf([&] { impl->originalMappings(); }), "Found a source, but no line and column");
  // The first section still answers on its own.
  EXPECT_EQ(originalText(impl->originalPositionFor(Position(1, 0), AT_OR_BEFORE)), "a.js 1:0 x");
}

TEST(IndexedSourceMapConsumerTest, Offsets) {
  struct Case {
    std::vector<std::string> sections;
    std::string merged;
  };
  const Case cases[] = {
      {{}, ""},
      {{section(R"({"line":0,"column":-1})", SECTION_MAP)}, "1:-1 s0 1:0 n0|2:3 s0 1:0 n-1|2:5 s-1 0:-1 n-1|"},
      {{section("{}", SECTION_MAP)}, "1:-1 s0 1:0 n0|2:3 s0 1:0 n-1|2:5 s-1 0:-1 n-1|"},
      {{section(R"({"line":2,"column":1})", SECTION_MAP), section(R"({"line":2,"column":1})", OTHER_MAP)},
       "3:1 s0 1:0 n0|3:2 s1 3:0 n0|4:3 s0 1:0 n-1|4:5 s-1 0:-1 n-1|"},
      // A section without "offset" is skipped, map and all.
      {{R"({"map":)" + SECTION_MAP + "}", section(R"({"line":4})", OTHER_MAP)}, "5:0 s0 3:0 n0|"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<SourceMapConsumerImpl> impl(SourceMapConsumerImpl::create(indexedMap(c.sections)));
    EXPECT_EQ(describe(impl->generatedMappings()), c.merged) << indexedMap(c.sections);
  }

  // An empty section list is valid and answers with "not found" values, whereas a missing
  // "sections" member throws.
  const SourceMapConsumer empty(indexedMap({}));
  EXPECT_TRUE(empty.sources().empty());
  EXPECT_TRUE(empty.hasContentsOfAllSources());
  EXPECT_EQ(originalText(empty.originalPositionFor(Position(1, 0), AT_OR_BEFORE)), " 0:-1 ");
  EXPECT_EQ(empty.generatedPositionFor(OriginalPosition(1, 0, "a.js", ""), AT_OR_BEFORE).line, 0);
  EXPECT_EQ(empty.sourceContentFor("a.js", true), "");
  EXPECT_EQ(empty.file(), "");

  rapidjson::Document withoutSections;
  withoutSections.Parse(R"({"version":3})");
  EXPECT_EQ(errorOf([&] { IndexedSourceMapConsumerImpl impl(withoutSections); }),
            "\"sections\" is a required JSON member.");

  // A section without "map" still holds later offsets back.
  EXPECT_EQ(errorOf([] {
              SourceMapConsumer(indexedMap({section(R"({"line":3})", ""), section(R"({"line":2})", SECTION_MAP)}));
            }),
            "Section offsets must be ordered and non-overlapping.");

  // Offsets at the ends of the integer range wrap instead of overflowing.
  const SourceMapConsumer far(indexedMap({section(R"({"line":2147483647,"column":2147483647})", SECTION_MAP)}));
  // The section-relative line is 2147483647 - 2147483647 = 0, which the section's own position
  // check rejects.
  EXPECT_EQ(errorOf([&] { far.originalPositionFor(Position(2147483647, 0), AT_OR_BEFORE); }),
            "Line must be greater than or equal to 1, got 0");
  const GeneratedPosition wrapped = far.generatedPositionFor(OriginalPosition(1, 0, "a.js", ""), AT_OR_AFTER);
  EXPECT_EQ(wrapped.line, INT32_MIN);
  EXPECT_EQ(wrapped.column, INT32_MAX);
}

TEST(IndexedSourceMapConsumerTest, ColumnSpansChangeNothing) {
  std::unique_ptr<SourceMapConsumerImpl> impl(
      SourceMapConsumerImpl::create(indexedMap({section(R"({"line":0})", SECTION_MAP)})));
  impl->computeColumnSpans();
  // The value stays at -1, the default of a new Mapping, so callers get no column spans from an
  // indexed map.
  EXPECT_EQ(impl->generatedMappings()[0]->lastGeneratedColumn, -1);
}

}  // namespace
}  // namespace zorv::sourcemap
