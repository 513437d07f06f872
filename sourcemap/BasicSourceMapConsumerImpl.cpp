/*
 * Translates positions between generated and original text using a version 3 source map, taken
 * either from JSON or from a generator. The JSON route keeps the mappings as text until
 * parseMapping decodes them, while the generator route fills the lists at once. Both end in two
 * sorted lists, one per direction, that share their Mapping objects. A lookup builds a needle,
 * lets findMapping search the matching list, and then checks that the entry found really belongs
 * to what was asked.
 */
#include "sourcemap/BasicSourceMapConsumerImpl.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "common/StringUtils.h"
#include "sourcemap/Base64.h"
#include "sourcemap/LibUtil.h"
#include "sourcemap/SourceMapGenerator.h"

namespace zorv::sourcemap {

namespace {

using MappingPtr = std::shared_ptr<Mapping>;
using Comparison = int (*)(const MappingPtr&, const MappingPtr&);

const std::string SOURCE_MAP_VERSION_ERROR = "Unsupported version: ";

// A JSON string up to its first NUL character.
std::string text(const rapidjson::Value& value) { return value.GetString(); }

// String elements give their text, every other element the empty text.
std::vector<std::string> texts(const rapidjson::Value& array) {
  std::vector<std::string> result;
  result.reserve(array.Size());
  for (const rapidjson::Value& element : array.GetArray()) {
    // An element that is no string still takes a slot, because mappings refer to sources and names
    // by position.
    result.push_back(element.IsString() ? text(element) : std::string());
  }
  return result;
}

// "version" is a decimal text (leading white space skipped, trailing
// characters ignored) or an unsigned integer. A text that is no number in the
// range of the field is reported with the text itself.
unsigned int readVersion(const rapidjson::Value& value) {
  if (!value.IsString()) return value.GetUint();
  const std::string versionText = text(value);
  long long number = 0;
  try {
    number = std::stoll(versionText);
  } catch (const std::invalid_argument&) {
    throw SourceMapException(SOURCE_MAP_VERSION_ERROR + versionText);
  } catch (const std::out_of_range&) {
    throw SourceMapException(SOURCE_MAP_VERSION_ERROR + versionText);
  }
  // Checked before narrowing: 4294967299 would otherwise wrap to 3 and pass as the supported
  // version.
  if (number < 0 || number > std::numeric_limits<std::uint32_t>::max()) {
    throw SourceMapException(SOURCE_MAP_VERSION_ERROR + versionText);
  }
  return static_cast<unsigned int>(number);
}

bool generatedLess(const MappingPtr& a, const MappingPtr& b) {
  return Mapping::compareByGeneratedPositionsDeflated(a, b, false) < 0;
}

bool originalLess(const MappingPtr& a, const MappingPtr& b) {
  return Mapping::compareByOriginalPositions(a, b, false) < 0;
}

// The searches use this comparison while the list is sorted with generatedLess. The two must agree
// on the order, or the binary search would run over a list that is not partitioned for it. The
// same holds for compareOriginal and originalLess.
int compareGenerated(const MappingPtr& a, const MappingPtr& b) {
  return Mapping::compareByGeneratedPositionsDeflated(a, b, true);
}

int compareOriginal(const MappingPtr& a, const MappingPtr& b) {
  return Mapping::compareByOriginalPositions(a, b, true);
}

// The index of the entry the bias settles on, or BinarySearch::NOT_FOUND.
int findMapping(const MappingPtr& needle, const std::vector<MappingPtr>& list, std::int32_t line, std::int32_t column,
                Comparison compare, Bias bias) {
  // Lines count from 1 and columns from 0. The check comes before the search, so a bad position
  // throws even when the list is empty.
  if (line < 1) throw SourceMapException("Line must be greater than or equal to 1, got " + std::to_string(line));
  if (column < 0) {
    throw SourceMapException("Column must be greater than or equal to 0, got " + std::to_string(column));
  }
  // Finds the first entry that is not before the needle. With entries at columns 0, 5, 5 and 9 of
  // one line, a needle at 5 gives index 1 and a needle at 7 gives index 3.
  if (bias == AT_OR_AFTER) {
    const auto found = std::partition_point(list.begin(), list.end(),
                                            [&](const MappingPtr& entry) { return compare(entry, needle) < 0; });
    return found == list.end() ? BinarySearch::NOT_FOUND : static_cast<int>(found - list.begin());
  }
  // Any other bias finds the last entry that is not after the needle: one past it is located, then
  // one is subtracted. With the same columns 0, 5, 5 and 9, needles at 5 and at 7 both give index
  // 2.
  const auto after = std::partition_point(list.begin(), list.end(),
                                          [&](const MappingPtr& entry) { return compare(needle, entry) >= 0; });
  return after == list.begin() ? BinarySearch::NOT_FOUND : static_cast<int>(after - list.begin()) - 1;
}

void checkVersion(unsigned int version) {
  if (version != 3) throw SourceMapException(SOURCE_MAP_VERSION_ERROR + std::to_string(version));
}

}  // namespace

BasicSourceMapConsumerImpl::BasicSourceMapConsumerImpl(const rapidjson::Value& json) : SourceMapConsumerImpl(3) {
  if (!json.IsObject()) failJsonCheck("IsObject()");
  const auto end = json.MemberEnd();
  // The version comes first, so a map of another version is refused before its other members are
  // interpreted.
  checkVersion(readVersion(LibUtil::findJsonMember(json, "version", true)->value));
  if (const auto file = LibUtil::findJsonMember(json, "file", false); file != end) mapFile = text(file->value);
  if (const auto root = LibUtil::findJsonMember(json, "sourceRoot", false); root != end) {
    mapSourceRoot = text(root->value);
  }

  std::vector<std::string> sourceTexts = texts(LibUtil::findJsonMember(json, "sources", true)->value);
  const bool rootIsAbsolute = !mapSourceRoot.empty() && LibUtil::isAbsolute(mapSourceRoot);
  for (std::string& source : sourceTexts) {
    source = LibUtil::normalize(source);
    // Lookups pass the requested source through relativeSource before searching the set, so
    // absolute sources are stored relative to an absolute root too.
    if (rootIsAbsolute && LibUtil::isAbsolute(source)) source = LibUtil::relative(mapSourceRoot, source);
  }
  // Repeats are kept because the mappings index the JSON list as it stands. For "a", "a", "b" the
  // index of "b" must stay 2; dropping the repeat would shift it to 1.
  sourceSet = ArraySet::fromArray(sourceTexts, true);
  nameSet = ArraySet::fromArray(texts(LibUtil::findJsonMember(json, "names", true)->value), true);
  if (const auto contents = LibUtil::findJsonMember(json, "sourcesContent", false); contents != end) {
    sourcesContentList = texts(contents->value);
  }
  // Only the text is stored here, so malformed mappings do not throw until parseMapping decodes
  // them.
  mappingsText = text(LibUtil::findJsonMember(json, "mappings", true)->value);
}

BasicSourceMapConsumerImpl::BasicSourceMapConsumerImpl(const SourceMapGenerator& generator) : SourceMapConsumerImpl(3) {
  mapFile = generator.file;
  mapSourceRoot = generator.sourceRoot;
  sourceSet = ArraySet::fromArray(generator.sources.toArray(), true);
  nameSet = ArraySet::fromArray(generator.names.toArray(), true);
  // The contents are requested in the order of sourceSet, because sourceContentFor uses a source's
  // index to pick its content.
  sourcesContentList = generator.generateSourcesContent(sourceSet.toArray(), mapSourceRoot);

  const std::vector<Mapping>& mappings = generator.sortedMappings();
  generatedList.reserve(mappings.size());
  for (const Mapping& mapping : mappings) {
    // The generator's mappings hold their source and name as text; the copies hold indexes
    // instead. Both sets must therefore be filled before this loop.
    auto copy = std::make_shared<Mapping>(mapping.generated);
    // A mapping without a source cannot be found from the original side, so it goes into the
    // generated list alone, and its name is not looked at.
    if (!mapping.source.empty()) {
      copy->sourceIndex = static_cast<std::int32_t>(sourceSet.indexOf(mapping.source));
      copy->original = mapping.original;
      if (!mapping.name.empty()) copy->nameIndex = static_cast<std::int32_t>(nameSet.indexOf(mapping.name));
      // Both lists point to the same object, so a later change through one list shows in the
      // other.
      originalList.push_back(copy);
    }
    generatedList.push_back(std::move(copy));
  }
  // Only the original list needs sorting; the generated list keeps the order in which
  // sortedMappings() delivered it.
  std::sort(originalList.begin(), originalList.end(), originalLess);
}

BasicSourceMapConsumerImpl::~BasicSourceMapConsumerImpl() = default;

void BasicSourceMapConsumerImpl::parseMapping() {
  std::int32_t generatedLine = 1;
  std::int32_t previousGeneratedColumn = 0;
  std::int32_t previousSource = 0;
  std::int32_t previousOriginalLine = 0;
  std::int32_t previousOriginalColumn = 0;
  std::int32_t previousName = 0;
  // Relative values make repeated segment texts common: each is decoded once.
  std::unordered_map<std::string, std::vector<std::int32_t>> cache;
  std::vector<MappingPtr> generated;
  std::vector<MappingPtr> original;

  // The running values wrap like the 32-bit deltas that the writer encodes.
  const auto add = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };

  const std::string& text = mappingsText;
  const auto length = static_cast<std::uint32_t>(text.size());
  std::uint32_t index = 0;
  while (index < length) {
    if (text[index] == ';') {
      ++generatedLine;
      // Only the generated column restarts with each line; source, original position and name
      // carry on across lines.
      previousGeneratedColumn = 0;
      ++index;
      continue;
    }
    if (text[index] == ',') {
      ++index;
      continue;
    }

    auto mapping = std::make_shared<Mapping>();
    mapping->generated.line = generatedLine;
    std::uint32_t end = index;
    while (end < length && text[end] != ';' && text[end] != ',') ++end;
    std::string segment = text.substr(index, end - index);
    // The cache holds the relative values, not the resulting positions, so one entry serves equal
    // segments anywhere in the text.
    auto cached = cache.find(segment);
    if (cached != cache.end()) {
      index = end;
    } else {
      // Each decode call moves index forward. It cannot run past the segment, since "," and ";"
      // are no Base64 digits and make the decoder throw inside an unfinished value.
      std::vector<std::int32_t> values;
      while (index < end) values.push_back(Base64Vlq::decode(text, index, index));
      // With lengths 2 and 3 refused, a segment of more than one value has at least four, which
      // the reads of values[2] and values[3] below rely on.
      if (values.size() == 2) throw SourceMapException("Found a source, but no line and column");
      if (values.size() == 3) throw SourceMapException("Found a source and line, but no column");
      cached = cache.emplace(std::move(segment), std::move(values)).first;
    }
    const std::vector<std::int32_t>& values = cached->second;

    // There is at least one value, because separators were consumed above and a segment therefore
    // has at least one character.
    previousGeneratedColumn = add(previousGeneratedColumn, values[0]);
    mapping->generated.column = previousGeneratedColumn;
    if (values.size() >= 2) {
      previousSource = add(previousSource, values[1]);
      mapping->sourceIndex = previousSource;
      previousOriginalLine = add(previousOriginalLine, values[2]);
      // The encoded line counts from 0 and the stored one from 1. The running total stays
      // zero-based, or the extra 1 would add up with every segment.
      mapping->original.line = add(previousOriginalLine, 1);
      previousOriginalColumn = add(previousOriginalColumn, values[3]);
      mapping->original.column = previousOriginalColumn;
      if (values.size() >= 5) {
        previousName = add(previousName, values[4]);
        mapping->nameIndex = previousName;
      }
      original.push_back(mapping);
    }
    generated.push_back(std::move(mapping));
  }

  // Differences may be negative, so columns can go backwards within a line and the order of the
  // text is not necessarily the sorted order.
  std::sort(generated.begin(), generated.end(), generatedLess);
  std::sort(original.begin(), original.end(), originalLess);
  // The members are replaced only after everything is decoded and sorted; an exception before this
  // point leaves the earlier lists as they were.
  generatedList = std::move(generated);
  originalList = std::move(original);
}

std::string BasicSourceMapConsumerImpl::relativeSource(const std::string& source) const {
  return mapSourceRoot.empty() ? source : LibUtil::relative(mapSourceRoot, source);
}

OriginalPosition BasicSourceMapConsumerImpl::originalPositionFor(const Position& generated, Bias bias) {
  auto needle = std::make_shared<Mapping>(generated);
  const std::vector<MappingPtr>& list = generatedMappings();
  const int index = findMapping(needle, list, generated.line, generated.column, compareGenerated, bias);
  if (index == BinarySearch::NOT_FOUND) return {};
  const Mapping& mapping = *list[static_cast<std::size_t>(index)];
  if (mapping.generated.line != generated.line) return {};

  std::string source;
  // A segment of a single value has a generated column but no source, in which case the source
  // text stays empty.
  if (mapping.sourceIndex >= 0) {
    source = sourceSet.at(static_cast<std::uint32_t>(mapping.sourceIndex));
    if (!mapSourceRoot.empty()) source = LibUtil::join(mapSourceRoot, source);
  }
  const std::string name =
      mapping.nameIndex >= 0 ? nameSet.at(static_cast<std::uint32_t>(mapping.nameIndex)) : std::string();
  return OriginalPosition(mapping.original.line, mapping.original.column, source, name);
}

GeneratedPosition BasicSourceMapConsumerImpl::generatedPositionFor(const OriginalPosition& original, Bias bias) {
  const std::string source = relativeSource(original.source);
  // Asking first turns an unknown source into an empty result, where indexOf would throw.
  if (!sourceSet.has(source)) return {};
  auto needle = std::make_shared<Mapping>();
  needle->original = Position(original.line, original.column);
  needle->sourceIndex = static_cast<std::int32_t>(sourceSet.indexOf(source));
  const std::vector<MappingPtr>& list = originalMappings();
  const int index = findMapping(needle, list, original.line, original.column, compareOriginal, bias);
  if (index == BinarySearch::NOT_FOUND) return {};
  const Mapping& mapping = *list[static_cast<std::size_t>(index)];
  // The nearest entry may belong to a neighbouring source and is then dropped. The line is not
  // compared, so a hit on another line of the same source is returned.
  if (mapping.sourceIndex != needle->sourceIndex) return {};
  return GeneratedPosition(mapping.generated.line, mapping.generated.column, mapping.lastGeneratedColumn);
}

std::vector<GeneratedPosition> BasicSourceMapConsumerImpl::allGeneratedPositionsFor(const OriginalPosition& original) {
  const bool anyColumn = original.column == Position::INVALID_COLUMN;
  const std::string source = relativeSource(original.source);
  if (!sourceSet.has(source)) return {};
  auto needle = std::make_shared<Mapping>();
  // Without a column the search starts at 0, the lowest column findMapping accepts, and so reaches
  // the first entry of the line.
  needle->original = Position(original.line, anyColumn ? 0 : original.column);
  needle->sourceIndex = static_cast<std::int32_t>(sourceSet.indexOf(source));
  const std::vector<MappingPtr>& list = originalMappings();
  const int found =
      findMapping(needle, list, needle->original.line, needle->original.column, compareOriginal, AT_OR_AFTER);
  if (found == BinarySearch::NOT_FOUND) return {};

  auto index = static_cast<std::size_t>(found);
  const std::int32_t line = anyColumn ? list[index]->original.line : original.line;
  if (list[index]->original.line != line) return {};
  // The column found may lie after the requested one. With entries at columns 2, 6 and 6, asking
  // for 4 returns both entries at 6.
  const std::int32_t column = list[index]->original.column;
  std::vector<GeneratedPosition> result;
  for (; index < list.size() && list[index]->original.line == line; ++index) {
    const Mapping& mapping = *list[index];
    if (!anyColumn && mapping.original.column != column) break;
    result.emplace_back(mapping.generated.line, mapping.generated.column, mapping.lastGeneratedColumn);
  }
  return result;
}

// Ends each mapping one column before the next one on its generated line. Mappings at columns 0, 4
// and 9 get the last columns 3, 8 and LAST_COLUMN. The result is written into the objects shared
// with the original list, which is how generatedPositionFor and allGeneratedPositionsFor come to
// return it.
void BasicSourceMapConsumerImpl::computeColumnSpans() {
  const std::vector<MappingPtr>& list = generatedMappings();
  for (std::size_t i = 0; i < list.size(); ++i) {
    Mapping& mapping = *list[i];
    if (i + 1 == list.size() || list[i + 1]->generated.line != mapping.generated.line) {
      mapping.lastGeneratedColumn = Position::LAST_COLUMN;
    } else {
      // Decoded columns are unchecked: wrap instead of overflowing.
      mapping.lastGeneratedColumn =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(list[i + 1]->generated.column) - 1U);
    }
  }
}

std::string BasicSourceMapConsumerImpl::sourceContentFor(const std::string& source, bool returnNullOnMissing) const {
  // Without any contents the answer is empty even for an unknown source, whatever
  // returnNullOnMissing says.
  if (sourcesContentList.empty()) return {};
  // A source past the end of a short "sourcesContent" has no content.
  const auto contentOf = [&](const std::string& name) {
    // Throws for an unknown name, so each call below is guarded by has().
    const std::uint32_t index = sourceSet.indexOf(name);
    return index < sourcesContentList.size() ? sourcesContentList[index] : std::string();
  };
  const std::string name = relativeSource(source);
  if (sourceSet.has(name)) return contentOf(name);

  if (!mapSourceRoot.empty()) {
    const LibUtil::Url url = LibUtil::urlParse(mapSourceRoot);
    if (!url.isEmpty()) {
      const std::string withoutScheme = common::startsWith(name, "file://") ? name.substr(7) : name;
      if (url.scheme == "file" && sourceSet.has(withoutScheme)) return contentOf(withoutScheme);
      // For a root URL that has no path of its own, the source may be listed with a leading slash:
      // "b.js" is then tried as "/b.js".
      if ((url.path.empty() || url.path == "/") && sourceSet.has("/" + name)) return contentOf("/" + name);
    }
  }
  // The empty text returned here looks the same as that of a known source without content.
  if (returnNullOnMissing) return {};
  throw SourceMapException("\"" + name + "\" is not in the SourceMap.");
}

bool BasicSourceMapConsumerImpl::hasContentsOfAllSources() const {
  if (sourcesContentList.empty() || sourcesContentList.size() < sourceSet.size()) return false;
  // One empty content is enough for false. Elements that were no strings in the JSON were read as
  // empty texts, so they count as absent.
  return std::none_of(sourcesContentList.begin(), sourcesContentList.end(),
                      [](const std::string& content) { return content.empty(); });
}

std::vector<std::string> BasicSourceMapConsumerImpl::sources() const {
  // A copy, so joining the root does not touch the names the lookups search for. Repeats and order
  // are kept, which makes a position here equal to the source index in the mappings.
  std::vector<std::string> result = sourceSet.toArray();
  if (!mapSourceRoot.empty()) {
    for (std::string& source : result) source = LibUtil::join(mapSourceRoot, source);
  }
  return result;
}

}  // namespace zorv::sourcemap
