/*
 * Exercises the reading side of source maps: the exact message each malformed text fails with, how
 * deeply maps with sections may nest, which kind of reader a text gets, and how its mappings are
 * visited. Small helpers wrap a mappings string or a list of sections in JSON, and readError runs
 * creation and decoding in turn, so a fault in either stage comes out as a message. Lines and
 * columns in JSON section offsets count from 0, whereas Position counts lines from 1.
 */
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

// The text goes in unescaped, so it must hold no quotes or backslashes. With one source and one
// name, 0 is the only index that resolves: "AAAA" points at a.js, while "ACAA" asks for source 1.
std::string basicMap(const std::string& mappings) {
  return R"({"version":3,"sources":["a.js"],"names":["x"],"mappings":")" + mappings + "\"}";
}

// Takes the inside of the array as it stands: an empty text gives a map with no sections, and
// several sections must bring their own commas.
std::string indexedMap(const std::string& sections) { return R"({"version":3,"sections":[)" + sections + "]}"; }

// An indexed map whose sections nest `levels` maps with sections deep.
std::string nestedSections(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"({"version":3,"sections":[{"offset":{"line":0,"column":0},"map":)";
  text += basicMap("AAAA");
  // Closes the section, its array and the map around it, once for each opening written above, so
  // the brackets balance at any depth.
  for (int i = 0; i < levels; ++i) text += "}]}";
  return text;
}

// The message with which reading the text and then decoding its mappings fails.
std::string readError(const std::string& json) {
  return errorOf([&] {
    // The test owns what create returns; the pointer releases it even when generatedMappings
    // throws.
    std::unique_ptr<SourceMapConsumerImpl> impl(SourceMapConsumerImpl::create(json));
    impl->generatedMappings();
  });
}

// Messages are compared whole. Where a text breaks several rules, the expected message also pins
// which check comes first: "{}" lacks every member, yet the version is what gets reported.
TEST(SourceMapConsumerTest, Messages) {
  struct Case {
    std::string json;
    std::string message;
  };
  // Parse codes are RapidJSON's: 1 for an empty text, 2 for text after the root, 3 for an invalid
  // value, 4 for a missing member name. "Not ..." messages quote the failed condition, library
  // internals included. A plain map may give its version as a string, one with sections may not.
  // Digit errors give the character code, 33 for "!" and 59 for ";". In "AAAg;A" the g announces a
  // further digit, so the ";" after it is read as one. Section offsets compare by line, then
  // column, so 2:4 after 2:5 is refused.
  const Case cases[] = {
      {"", "JSON parse error, ParseErrorCode: 1"},
      {"{", "JSON parse error, ParseErrorCode: 4"},
      {"{} x", "JSON parse error, ParseErrorCode: 2"},
      {" )]}'" + basicMap(""), "JSON parse error, ParseErrorCode: 3"},
      {"[]", "JSON value not IsObject()"},
      {"{}", "\"version\" is a required JSON member."},
      {R"({"sections":[]})", "\"version\" is a required JSON member."},
      {R"({"version":4,"sources":[],"names":[],"mappings":""})", "Unsupported version: 4"},
      {R"({"version":"4","sources":[],"names":[],"mappings":""})", "Unsupported version: 4"},
      {R"({"version":3.0,"sources":[],"names":[],"mappings":""})", "JSON value not data_.f.flags & kUintFlag"},
      {R"({"version":-3,"sources":[],"names":[],"mappings":""})", "JSON value not data_.f.flags & kUintFlag"},
      {R"({"version":"x3","sources":[],"names":[],"mappings":""})", "Unsupported version: x3"},
      {R"({"version":"","sources":[],"names":[],"mappings":""})", "Unsupported version: "},
      {R"({"version":"99999999999999999999","sources":[],"names":[],"mappings":""})",
       "Unsupported version: 99999999999999999999"},
      {R"({"version":"4294967296","sources":[],"names":[],"mappings":""})", "Unsupported version: 4294967296"},
      {R"({"version":"-1","sources":[],"names":[],"mappings":""})", "Unsupported version: -1"},
      {R"({"version":"4294967295","sources":[],"names":[],"mappings":""})", "Unsupported version: 4294967295"},
      {R"({"version":3,"names":[],"mappings":""})", "\"sources\" is a required JSON member."},
      {R"({"version":3,"sources":[],"mappings":""})", "\"names\" is a required JSON member."},
      {R"({"version":3,"sources":[],"names":[]})", "\"mappings\" is a required JSON member."},
      {R"({"version":3,"sources":{},"names":[],"mappings":""})", "JSON value not IsArray()"},
      {R"({"version":3,"file":1,"sources":[],"names":[],"mappings":""})", "JSON value not IsString()"},
      {R"({"version":3,"sources":[],"names":[],"mappings":7})", "JSON value not IsString()"},
      {basicMap("AA"), "Found a source, but no line and column"},
      {basicMap("AAA"), "Found a source and line, but no column"},
      {basicMap("AAAA,AAA;AAAA"), "Found a source and line, but no column"},
      {basicMap("A!AA"), "Invalid base 64 digit: 33"},
      {basicMap("g"), "Expected more digits in base 64 VLQ value."},
      {basicMap("AAAg;A"), "Invalid base 64 digit: 59"},
      {R"({"version":"3","sections":[]})", "JSON value not data_.f.flags & kUintFlag"},
      {R"({"version":4,"sections":[]})", "Unsupported version: 4"},
      {R"({"version":3})", "\"sources\" is a required JSON member."},
      {indexedMap(R"({"url":"x.map","offset":{"line":0,"column":0}})"),
       "Support for url field in sections not implemented."},
      {indexedMap(R"({"offset":{"line":3},"map":)" + basicMap("") + R"(},{"offset":{"line":2},"map":)" + basicMap("") +
                  "}"),
       "Section offsets must be ordered and non-overlapping."},
      {indexedMap(R"({"offset":{"line":-1,"column":0},"map":)" + basicMap("") + "}"),
       "Section offsets must be ordered and non-overlapping."},
      {indexedMap(R"({"offset":{"line":2,"column":5}},{"offset":{"line":2,"column":4},"map":)" + basicMap("") + "}"),
       "Section offsets must be ordered and non-overlapping."},
      {indexedMap(R"({"offset":{"line":"2"},"map":{}})"), "JSON value not data_.f.flags & kIntFlag"},
      {indexedMap(R"({"offset":[],"map":{}})"), "JSON value not IsObject()"},
      {indexedMap("3"), "JSON value not IsObject()"},
      {indexedMap(R"({"offset":{"line":0},"map":{"version":4}})"), "Unsupported version: 4"},
      {indexedMap(R"({"offset":{"line":0},"map":)" + basicMap("AA") + "}"), "Found a source, but no line and column"},
      {R"({"version":3,"sections":{}})", "JSON value not IsArray()"},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(c.json), c.message) << c.json;
}

// A parser calling itself for each bracket would need 100000 stack frames here. The unclosed text
// has to be read to its end to give code 3, and the closed one has to parse completely before its
// root is found to be an array.
TEST(SourceMapConsumerTest, CraftedNestingIsRefusedWithoutRecursion) {
  EXPECT_EQ(readError(std::string(100000, '[')), "JSON parse error, ParseErrorCode: 3");
  EXPECT_EQ(readError(std::string(100000, '[') + std::string(100000, ']')), "JSON value not IsObject()");
  std::string deepObjects;
  for (int i = 0; i < 100000; ++i) deepObjects += R"({"sections":)";
  EXPECT_EQ(readError(deepObjects), "JSON parse error, ParseErrorCode: 3");

  // 64 and 65 pin the limit from both sides; 5000 must end in the same message as 65.
  EXPECT_EQ(readError(nestedSections(64)), "no exception");
  EXPECT_EQ(readError(nestedSections(65)), "Sections may not be nested more than 64 levels deep.");
  EXPECT_EQ(readError(nestedSections(5000)), "Sections may not be nested more than 64 levels deep.");

  // The deepest accepted map still answers through all its levels.
  SourceMapConsumer consumer(nestedSections(64));
  // Every section offset is 0:0, so the innermost mapping still stands at generated 1:0 after 64
  // levels.
  EXPECT_EQ(consumer.originalPositionFor(Position(1, 0), AT_OR_BEFORE).source, "a.js");
  EXPECT_EQ(consumer.sources(), std::vector<std::string>{"a.js"});
}

// The type number tells the readers apart: 1 for a plain map, 2 for one with sections, 0 for a
// consumer that holds no reader.
TEST(SourceMapConsumerTest, ChoiceOfReader) {
  EXPECT_EQ(SourceMapConsumer(basicMap("")).sourceMapType(), 1);
  EXPECT_EQ(SourceMapConsumer(indexedMap("")).sourceMapType(), 2);
  // The cast selects the constructor that takes a reader. Such a consumer can still be asked for
  // its type, but asking for its sources throws.
  const SourceMapConsumer empty(static_cast<SourceMapConsumerImpl*>(nullptr));
  EXPECT_EQ(empty.sourceMapType(), 0);
  EXPECT_EQ(errorOf([&] { empty.sources(); }), "The source map reader has no implementation.");
  SourceMapGenerator generator("", "", false);
  EXPECT_EQ(SourceMapConsumer::fromSourceMap(generator).sourceMapType(), 1);
  // "sections" decides whatever its value; its value is then checked.
  EXPECT_EQ(errorOf([] { SourceMapConsumer(R"({"version":3,"sections":null,"mappings":""})"); }),
            "JSON value not IsArray()");

  rapidjson::Document document;
  document.Parse(basicMap("AAAA").c_str());
  const SourceMapConsumer fromValue(document);
  document.SetNull();  // the reader keeps nothing of the document
  EXPECT_EQ(fromValue.originalPositionFor(Position(1, 0), AT_OR_BEFORE).source, "a.js");
}

TEST(SourceMapConsumerTest, LeadingGuardIsDropped) {
  const SourceMapConsumer consumer(")]}'" + basicMap("AAAA"));
  EXPECT_EQ(consumer.originalPositionFor(Position(1, 0), AT_OR_BEFORE).source, "a.js");
  // Only those four characters, and only at the very start.
  EXPECT_EQ(readError(")]}'\n" + basicMap("")), "no exception");
  // Three of the four characters are no guard, so parsing starts at the ")" and finds no value
  // there.
  EXPECT_EQ(readError(")]}" + basicMap("")), "JSON parse error, ParseErrorCode: 3");
}

TEST(SourceMapConsumerTest, EachMapping) {
  const SourceMapConsumer consumer(R"({"version":3,"sourceRoot":"/root","sources":["a.js","b.js"],"names":["x","y"],)"
                                   R"("mappings":"AACAA,ECAAC;A,CDAA"})");
  struct Seen {
    std::vector<std::string> lines;
  } seen;
  // The list to fill arrives through the context pointer, which eachMapping hands on unchanged.
  const auto collect = [](const Mapping& m, void* context) {
    static_cast<Seen*>(context)->lines.push_back(
        std::to_string(m.generated.line) + ":" + std::to_string(m.generated.column) + " " + m.source + " " +
        std::to_string(m.original.line) + ":" + std::to_string(m.original.column) + " " + m.name);
  };
  consumer.eachMapping(collect, &seen, SourceMapConsumer::BY_GENERATED);
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"1:0 /root/a.js 2:0 x", "1:2 /root/b.js 2:0 y", "2:0  0:-1 ",
                                                  "2:1 /root/a.js 2:0 "}));
  // collect only appends, so the first run has to be cleared away.
  seen.lines.clear();
  // By original position, the mapping without a source is left out. The two that share a.js 2:0
  // follow their generated positions, and b.js comes after a.js.
  consumer.eachMapping(collect, &seen, SourceMapConsumer::BY_ORIGINAL);
  EXPECT_EQ(seen.lines,
            (std::vector<std::string>{"1:0 /root/a.js 2:0 x", "2:1 /root/a.js 2:0 ", "1:2 /root/b.js 2:0 y"}));

  EXPECT_EQ(errorOf([&] { consumer.eachMapping(collect, &seen, static_cast<SourceMapConsumer::MappingOrder>(3)); }),
            "Unknown order of iteration.");
  // This map has no mappings at all, so the order must be checked before anything is visited.
  EXPECT_EQ(errorOf([] {
              SourceMapConsumer(basicMap(""))
                  .eachMapping([](const Mapping&, void*) {}, nullptr, static_cast<SourceMapConsumer::MappingOrder>(0));
            }),
            "Unknown order of iteration.");

  // The texts stay in the stored mappings.
  std::unique_ptr<SourceMapConsumerImpl> impl(SourceMapConsumerImpl::create(basicMap("AAAAA")));
  // Decoding alone does not fill in the texts; the eachMapping call below resolves the indexes and
  // writes a.js and x into these same objects.
  EXPECT_EQ(impl->generatedMappings()[0]->source, "");
  impl->eachMapping([](const Mapping&, void*) {}, nullptr, SourceMapConsumer::BY_GENERATED);
  EXPECT_EQ(impl->generatedMappings()[0]->source, "a.js");
  EXPECT_EQ(impl->generatedMappings()[0]->name, "x");

  // A source index past "sources" fails where the text is needed.
  EXPECT_EQ(errorOf([] {
              SourceMapConsumer(basicMap("ACAA"))
                  .eachMapping([](const Mapping&, void*) {}, nullptr, SourceMapConsumer::BY_GENERATED);
            }),
            "No element indexed by 1");
}

}  // namespace
}  // namespace zorv::sourcemap
