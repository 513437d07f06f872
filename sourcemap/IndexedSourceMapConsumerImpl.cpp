/*
 * Answers lookups for a map whose parts each cover a stretch of the generated file, by handing
 * questions to the consumers of those parts and shifting positions between section and file
 * coordinates. The constructor reads the parts in document order and rejects an offset that goes
 * backwards, because the binary search in originalPositionFor depends on that order. Single
 * lookups work on the sections directly, while parseMapping builds merged lists whose source and
 * name indices refer to merged sets. Offsets are stored counted from 1, so each shift first takes
 * one off.
 */
#include "sourcemap/IndexedSourceMapConsumerImpl.h"

#include <algorithm>

#include "sourcemap/LibUtil.h"

namespace zorv::sourcemap {

namespace {

using MappingPtr = std::shared_ptr<Mapping>;

// Offsets and positions come from the file unchecked; shifting wraps in 32
// bits instead of overflowing.
std::int32_t plus(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t minus(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// A position of the section's map in the whole file: the column moves only on
// the section's first line.
Position toFile(const Position& inSection, const Position& offset) {
  return Position(plus(inSection.line, minus(offset.line, 1)),
                  inSection.line == 1 ? plus(inSection.column, minus(offset.column, 1)) : inSection.column);
}

}  // namespace

IndexedSourceMapConsumerImpl::IndexedSourceMapConsumerImpl(const rapidjson::Value& json, unsigned int nesting)
    : SourceMapConsumerImpl(3) {
  // Each level of sections is read by one more level of recursion.
  if (nesting >= MAX_SECTION_NESTING) {
    throw SourceMapException("Sections may not be nested more than " + std::to_string(MAX_SECTION_NESTING) +
                             " levels deep.");
  }
  if (!json.IsObject()) failJsonCheck("IsObject()");
  // GetUint goes through the assertion hook of Json.h, so a version that is not an unsigned
  // integer throws SourceMapException instead of aborting.
  const unsigned int mapVersion = LibUtil::findJsonMember(json, "version", true)->value.GetUint();
  if (mapVersion != 3) throw SourceMapException("Unsupported version: " + std::to_string(mapVersion));

  // This starting pair lets a first section at (0, 0) through and turns negative lines away. Equal
  // offsets pass too, but after (3, 4) an offset of (3, 2) throws.
  std::int32_t lastLine = 0;
  std::int32_t lastColumn = -1;
  for (const rapidjson::Value& element : LibUtil::findJsonMember(json, "sections", true)->value.GetArray()) {
    if (!element.IsObject()) failJsonCheck("IsObject()");
    if (element.HasMember("url")) throw SourceMapException("Support for url field in sections not implemented.");
    const auto offset = element.FindMember("offset");
    // A section without an offset is dropped and leaves the order check untouched.
    if (offset == element.MemberEnd()) continue;
    if (!offset->value.IsObject()) failJsonCheck("IsObject()");
    std::int32_t line = 0;
    std::int32_t column = -1;
    if (const auto member = offset->value.FindMember("line"); member != offset->value.MemberEnd()) {
      line = member->value.GetInt();
    }
    if (const auto member = offset->value.FindMember("column"); member != offset->value.MemberEnd()) {
      column = member->value.GetInt();
    }
    if (line < lastLine || (line == lastLine && column < lastColumn)) {
      throw SourceMapException("Section offsets must be ordered and non-overlapping.");
    }
    lastLine = line;
    lastColumn = column;

    const auto map = element.FindMember("map");
    // By now the offset has been recorded, so a section dropped for want of a map still limits
    // where the next one may start.
    if (map == element.MemberEnd()) continue;
    sections.push_back(Section{Position(plus(line, 1), plus(column, 1)),
                               std::shared_ptr<SourceMapConsumerImpl>(createNested(map->value, nesting + 1))});
  }
}

IndexedSourceMapConsumerImpl::~IndexedSourceMapConsumerImpl() = default;

// With document offsets (0, 0) and (10, 5), stored as (1, 1) and (11, 6), the position (11, 5)
// falls in the second section and is asked for there as (1, 0). The position (11, 4) still belongs
// to the first section and stays (11, 4). Where two sections share an offset, the later one
// answers.
OriginalPosition IndexedSourceMapConsumerImpl::originalPositionFor(const Position& generated, Bias bias) {
  // The last section that starts at or before the position; a position at a
  // section's first column belongs to that section.
  const auto after = std::partition_point(sections.begin(), sections.end(), [&](const Section& section) {
    const Position& start = section.generatedOffset;
    // Stored columns count from 1 and the requested one from 0, hence the - 1. It is done in 64
    // bits because a wrapped column may be the smallest 32-bit value.
    return start.line < generated.line ||
           (start.line == generated.line && static_cast<std::int64_t>(start.column) - 1 <= generated.column);
  });
  // Nothing starts at or before the position, so there is no element at after - 1 to read; the
  // result is an invalid position.
  if (after == sections.begin()) return {};
  const Section& section = *(after - 1);
  const Position& offset = section.generatedOffset;
  const Position inSection(
      minus(generated.line, minus(offset.line, 1)),
      generated.line == offset.line ? minus(generated.column, minus(offset.column, 1)) : generated.column);
  return section.consumer->originalPositionFor(inSection, bias);
}

// Sections are tried in file order and the first valid answer wins. The source must equal one of
// the section's sources() texts exactly.
GeneratedPosition IndexedSourceMapConsumerImpl::generatedPositionFor(const OriginalPosition& original, Bias bias) {
  for (const Section& section : sections) {
    const std::vector<std::string> sectionSources = section.consumer->sources();
    if (std::find(sectionSources.begin(), sectionSources.end(), original.source) == sectionSources.end()) continue;
    const GeneratedPosition found = section.consumer->generatedPositionFor(original, bias);
    if (!found.isValid()) continue;
    const Position& offset = section.generatedOffset;
    const std::int32_t line = plus(found.line, minus(offset.line, 1));
    const std::int32_t column = line == offset.line ? plus(found.column, minus(offset.column, 1)) : found.column;
    return GeneratedPosition(line, column, found.lastColumn);
  }
  return {};
}

std::string IndexedSourceMapConsumerImpl::sourceContentFor(const std::string& source, bool returnNullOnMissing) const {
  for (const Section& section : sections) {
    // Passing true keeps a section that lacks the source from ending the search with an exception.
    // An empty content counts as none, so the next section is asked.
    std::string content = section.consumer->sourceContentFor(source, true);
    if (!content.empty()) return content;
  }
  // A source that a section lists without a content has none, as in a plain map.
  const bool listed = std::any_of(sections.begin(), sections.end(), [&](const Section& section) {
    const std::vector<std::string> sectionSources = section.consumer->sources();
    return std::find(sectionSources.begin(), sectionSources.end(), source) != sectionSources.end();
  });
  if (returnNullOnMissing || listed) return {};
  throw SourceMapException("\"" + source + "\" is not in the SourceMap.");
}

// With no sections at all the answer is true.
bool IndexedSourceMapConsumerImpl::hasContentsOfAllSources() const {
  return std::all_of(sections.begin(), sections.end(),
                     [](const Section& section) { return section.consumer->hasContentsOfAllSources(); });
}

// The lists are joined in section order without removing repeats: a source used by two sections
// appears twice.
std::vector<std::string> IndexedSourceMapConsumerImpl::sources() const {
  std::vector<std::string> result;
  for (const Section& section : sections) {
    std::vector<std::string> sectionSources = section.consumer->sources();
    result.insert(result.end(), sectionSources.begin(), sectionSources.end());
  }
  return result;
}

void IndexedSourceMapConsumerImpl::parseMapping() {
  // Built aside and stored only when every section has decoded: a failing
  // section leaves both lists empty.
  ArraySet mergedSources;
  ArraySet mergedNames;
  std::vector<MappingPtr> generated;
  std::vector<MappingPtr> original;
  for (const Section& section : sections) {
    SourceMapConsumerImpl& consumer = *section.consumer;
    // This call must come before sourceSet and nameSet are read, since a nested indexed consumer
    // fills those sets only in its own parseMapping.
    const std::vector<MappingPtr> sectionMappings = consumer.generatedMappings();
    const std::string root = consumer.sourceRoot();
    const Position& offset = section.generatedOffset;
    for (const MappingPtr& mapping : sectionMappings) {
      // A new object is needed because the section goes on answering lookups from its own
      // mappings, in its own coordinates. The merged one carries indices only; its source and name
      // texts stay empty.
      auto merged = std::make_shared<Mapping>();
      if (mapping->sourceIndex != -1) {
        std::string source = consumer.sourceSet.at(static_cast<std::uint32_t>(mapping->sourceIndex));
        // Sections may have different roots, so the root becomes part of the merged source: "a.js"
        // under "lib" is entered as "lib/a.js" and stays apart from an "a.js" under another root.
        if (!root.empty()) source = LibUtil::join(root, source);
        if (!mergedSources.has(source)) mergedSources.add(source, false);
        // Section indices mean nothing outside their section. If the first section's mappings use
        // two sources, index 0 of a second section with a new source becomes 2.
        merged->sourceIndex = static_cast<std::int32_t>(mergedSources.indexOf(source));
      }
      merged->generated = toFile(mapping->generated, offset);
      merged->original = mapping->original;
      if (mapping->nameIndex != -1) {
        const std::string& name = consumer.nameSet.at(static_cast<std::uint32_t>(mapping->nameIndex));
        if (!mergedNames.has(name)) mergedNames.add(name, false);
        merged->nameIndex = static_cast<std::int32_t>(mergedNames.indexOf(name));
      }
      // A mapping without an original place goes into the generated list alone. Otherwise both
      // lists share one object, and this copy of the pointer must be taken before the move below
      // empties it.
      if (merged->original.line >= 1) original.push_back(merged);
      generated.push_back(std::move(merged));
    }
  }
  // Ties are settled by source and name index, which are comparable across sections because they
  // were renumbered above.
  std::sort(generated.begin(), generated.end(), [](const MappingPtr& a, const MappingPtr& b) {
    return Mapping::compareByGeneratedPositionsDeflated(a, b, false) < 0;
  });
  std::sort(original.begin(), original.end(), [](const MappingPtr& a, const MappingPtr& b) {
    return Mapping::compareByOriginalPositions(a, b, false) < 0;
  });
  sourceSet = std::move(mergedSources);
  nameSet = std::move(mergedNames);
  generatedList = std::move(generated);
  originalList = std::move(original);
}

}  // namespace zorv::sourcemap
