/*
 * Builds a source map from mappings and writes it as JSON. Mappings live in one of two places:
 * appendMapping() encodes those arriving in order straight into written.text, and addMapping()
 * puts the others into the mappings list. At most one of the two is filled: the text only grows
 * while the list is empty, and readBackWritten() decodes it into the list before addMapping(),
 * applySourceMap() or sortedMappings() touch that list. The serializers take whichever is filled.
 * Source and name numbers in the output are positions in the sources and names sets.
 */
#include "sourcemap/SourceMapGenerator.h"

#include <algorithm>
#include <string_view>

#include "sourcemap/Base64.h"
#include "sourcemap/LibUtil.h"
#include "sourcemap/SourceMapConsumer.h"

namespace zorv::sourcemap {

namespace {

std::string describeInvalid(const Mapping& m) {
  return "Invalid mapping: { generated: {" + std::to_string(m.generated.line) + ", " +
         std::to_string(m.generated.column) + "}, source: " + m.source + ", original: {" +
         std::to_string(m.original.line) + ", " + std::to_string(m.original.column) + "},name: " + m.name + "}";
}

// The length of the well-formed UTF-8 sequence at text[at], or 0 when none starts there.
size_t utf8SequenceAt(const std::string& text, size_t at) {
  // Reading past the end gives 0, which is no continuation byte, so a sequence cut off by the end
  // of the text is rejected without a separate length check. The caller must still pass an `at`
  // inside the text, or that 0 would count as an ASCII character.
  const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
  const auto continuation = [&](size_t i) { return byte(i) >= 0x80 && byte(i) <= 0xBF; };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // No overlong forms (E0 needs A0..BF) and no surrogates (ED needs 80..9F).
    const bool second = lead == 0xE0   ? byte(1) >= 0xA0 && byte(1) <= 0xBF
                        : lead == 0xED ? byte(1) >= 0x80 && byte(1) <= 0x9F
                                       : continuation(1);
    return second && continuation(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // No overlong forms (F0 needs 90..BF) and nothing beyond U+10FFFF (F4 needs 80..8F).
    const bool second = lead == 0xF0   ? byte(1) >= 0x90 && byte(1) <= 0xBF
                        : lead == 0xF4 ? byte(1) >= 0x80 && byte(1) <= 0x8F
                                       : continuation(1);
    return second && continuation(2) && continuation(3) ? 4 : 0;
  }
  // What is left are stray continuation bytes (80..BF), the leads C0 and C1, which could only
  // start overlong forms, and F5..FF.
  return 0;
}

// A JSON string of the text, which is valid JSON whatever the bytes: every byte that
// is not part of a well-formed UTF-8 sequence (file names need not be UTF-8) is
// written as U+FFFD, the replacement character.
rapidjson::Value jsonString(const std::string& text, rapidjson::Document::AllocatorType& allocator) {
  // The first loop skips plain ASCII quickly, the second steps over whole sequences. If they reach
  // the end, the text is well-formed and is used without building a repaired string.
  size_t at = 0;
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  for (size_t length = 0; at < text.size() && (length = utf8SequenceAt(text, at)) != 0;) at += length;
  if (at == text.size()) {
    return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
  }
  // Everything before `at` has been checked already, so the repair starts at the first bad byte.
  std::string valid = text.substr(0, at);
  while (at < text.size()) {
    const size_t length = utf8SequenceAt(text, at);
    if (length == 0) {
      // Only one byte is passed over, so the next one gets its own chance to start a sequence. The
      // bytes 61 FF 62 become "a", U+FFFD, "b"; a lone E2 82 at the end becomes two replacement
      // characters.
      valid += "\xEF\xBF\xBD";
      ++at;
    } else {
      valid.append(text, at, length);
      at += length;
    }
  }
  return rapidjson::Value(valid.data(), static_cast<rapidjson::SizeType>(valid.size()), allocator);
}

// Keeps the order of the texts, because the mappings refer to sources and names by their position
// in these arrays.
rapidjson::Value jsonStrings(const std::vector<std::string>& texts, rapidjson::Document::AllocatorType& allocator) {
  rapidjson::Value array(rapidjson::kArrayType);
  array.Reserve(static_cast<rapidjson::SizeType>(texts.size()), allocator);
  for (const std::string& text : texts) array.PushBack(jsonString(text, allocator), allocator);
  return array;
}

}  // namespace

SourceMapGenerator::SourceMapGenerator(const std::string& file, const std::string& sourceRoot, bool skipValidation)
    : file(file), sourceRoot(sourceRoot), skipValidation(skipValidation) {}

SourceMapGenerator SourceMapGenerator::fromSourceMap(const SourceMapConsumer& consumer) {
  const std::string root = consumer.sourceRoot();
  SourceMapGenerator generator(consumer.file(), root, false);
  consumer.eachMapping(
      [&](const Mapping& mapping, void*) {
        // A mapping without a source keeps only its generated position.
        Mapping copy(mapping.generated);
        if (!mapping.source.empty()) {
          // eachMapping() has joined the root to the source; here it is taken off again, since the
          // generator writes sourceRoot as a member of its own.
          copy.source = root.empty() ? mapping.source : LibUtil::relative(root, mapping.source);
          copy.original = mapping.original;
          // A name only counts together with a source.
          copy.name = mapping.name;
        }
        generator.addMapping(copy);
      },
      nullptr, SourceMapConsumer::BY_GENERATED);
  for (const std::string& source : consumer.sources()) {
    const std::string content = consumer.sourceContentFor(source, false);
    if (!content.empty()) generator.setSourceContent(source, content);
  }
  return generator;
}

// Chains two maps: the original position of each mapping that points into the given file is looked
// up as a generated position in the consumer's map and replaced by what is found there.
void SourceMapGenerator::applySourceMap(const SourceMapConsumer& consumer, const std::string& sourceFile,
                                        const std::string& sourceMapPath) {
  std::string file = sourceFile;
  if (file.empty()) {
    file = consumer.file();
    if (file.empty()) {
      throw SourceMapException(
          "SourceMapGenerator::applySourceMap requires either an explicit source file, or the source map's "
          "\"file\" property. Both were omitted.");
    }
  }
  const std::string root = sourceRoot;
  // Brings the name into the form relative to the root, as it is compared with the stored mapping
  // sources below.
  if (!root.empty()) file = LibUtil::relative(root, file);

  // The loop below visits only the list, so mappings still held as text have to be moved there
  // first.
  readBackWritten();
  ArraySet newSources;
  ArraySet newNames;
  mappings.unsortedForEach([&](Mapping& mapping) {
    if (mapping.source == file && mapping.original.line >= 1) {
      const OriginalPosition original =
          consumer.originalPositionFor(Position(mapping.original.line, mapping.original.column), AT_OR_BEFORE);
      // Without an original source there, the mapping stays as it was and keeps pointing into the
      // file.
      if (!original.source.empty()) {
        mapping.source = original.source;
        if (!sourceMapPath.empty()) mapping.source = LibUtil::join(sourceMapPath, mapping.source);
        if (!root.empty()) mapping.source = LibUtil::relative(root, mapping.source);
        mapping.original = Position(original.line, original.column);
        // A name already on the mapping survives when the consumer has none to offer.
        if (!original.name.empty()) mapping.name = original.name;
      }
    }
    // Both sets are rebuilt from all mappings, changed or not, so that sources and names which no
    // mapping uses any more drop out.
    if (!mapping.source.empty() && !newSources.has(mapping.source)) newSources.add(mapping.source, false);
    if (!mapping.name.empty() && !newNames.has(mapping.name)) newNames.add(mapping.name, false);
  });
  // This renumbers sources and names: an index obtained from sourceIndex() or nameIndex() before
  // this call must not be used after it.
  sources = std::move(newSources);
  names = std::move(newNames);

  for (const std::string& source : consumer.sources()) {
    const std::string content = consumer.sourceContentFor(source, false);
    // Passing an empty content on would make setSourceContent() erase an entry already stored
    // under that key.
    if (content.empty()) continue;
    std::string key = source;
    if (!sourceMapPath.empty()) key = LibUtil::join(sourceMapPath, key);
    if (!root.empty()) key = LibUtil::relative(root, key);
    setSourceContent(key, content);
  }
}

void SourceMapGenerator::addMapping(const Mapping& mapping) {
  // The check comes before any change, so a refused mapping leaves the generator as it was.
  if (!skipValidation && !mapping.isValid()) throw SourceMapException(describeInvalid(mapping));
  readBackWritten();
  // Sources and names are registered here because serializeMappings() looks up their indexes
  // later.
  if (!mapping.source.empty() && !sources.has(mapping.source)) sources.add(mapping.source, false);
  if (!mapping.name.empty() && !names.has(mapping.name)) names.add(mapping.name, false);
  mappings.add(mapping);
}

// The direct way needs a source, a position behind the last one written and an empty list. Once a
// mapping has gone into the list, later ones follow it there, since text and list can't be merged
// on output.
void SourceMapGenerator::appendMapping(const Position& generated, const Position& original, const std::string& source,
                                       const std::string& name) {
  // Anything else goes the general way, which keeps the order and removes repeats.
  if (!canWriteOut(generated, original) || source.empty() || !isAfter(generated, written.lastGenerated) ||
      !mappings.empty()) {
    addMapping(Mapping(generated, original, source, name));
    return;
  }
  Written& out = written;
  // Runs of mappings from the same source reuse the remembered index and save the lookup in the
  // set; a negative index means none is remembered.
  if (out.lastSourceIndex < 0 || source != out.lastSource) {
    out.lastSourceIndex = static_cast<std::int32_t>(sources.indexOfAdded(source));
    out.lastSource = source;
  }
  const std::int32_t sourceIndex = out.lastSourceIndex;
  writeSegment(generated, original, sourceIndex,
               name.empty() ? -1 : static_cast<std::int32_t>(names.indexOfAdded(name)));
}

std::int32_t SourceMapGenerator::sourceIndex(const std::string& source) {
  return static_cast<std::int32_t>(sources.indexOfAdded(source));
}

std::int32_t SourceMapGenerator::nameIndex(const std::string& name) {
  return static_cast<std::int32_t>(names.indexOfAdded(name));
}

// Takes indexes from sourceIndex() and nameIndex() in place of texts; a negative name means no
// name, while a source is required. The source remembered by the other overload needs no update,
// because its text and index still belong together.
void SourceMapGenerator::appendMapping(const Position& generated, const Position& original, std::int32_t source,
                                       std::int32_t name) {
  if (!canWriteOut(generated, original) || !isAfter(generated, written.lastGenerated) || !mappings.empty()) {
    static const std::string noName;
    // The list holds texts, not indexes, so the indexes are turned back into texts here.
    addMapping(Mapping(generated, original, sources.at(static_cast<std::uint32_t>(source)),
                       name >= 0 ? names.at(static_cast<std::uint32_t>(name)) : noName));
    return;
  }
  writeSegment(generated, original, source, name);
}

// Relies on its callers having checked that the position comes after the last one written and that
// the list is empty. Values are stored as differences to the previous segment: (1,0) from (1,0)
// and then (1,4) from (1,4), both in source 0 without a name, give "AAAA,IAAI".
void SourceMapGenerator::writeSegment(const Position& generated, const Position& original, std::int32_t source,
                                      std::int32_t name) {
  Written& out = written;
  // The segment is made here and appended whole: its separator from the one before on
  // its line, then five values of at most seven digits.
  char segment[36];
  std::size_t length = 0;
  if (generated.line != out.lastGenerated.line) {
    out.text.append(static_cast<std::size_t>(generated.line - std::max(out.lastGenerated.line, 1)), ';');
    // Only the generated column starts over on a new line; the other previous values carry on
    // across lines.
    out.previousColumn = 0;
  } else {
    segment[length++] = ',';
  }
  out.lastGenerated = generated;
  // Positions count lines from 1, the encoded text counts from 0.
  const std::int32_t originalLine = original.line - 1;

  length += Base64Vlq::encodeInto(segment + length, delta(generated.column, out.previousColumn));
  length += Base64Vlq::encodeInto(segment + length, delta(source, out.previousSource));
  length += Base64Vlq::encodeInto(segment + length, delta(originalLine, out.previousOriginalLine));
  length += Base64Vlq::encodeInto(segment + length, delta(original.column, out.previousOriginalColumn));
  out.previousColumn = generated.column;
  out.previousSource = source;
  out.previousOriginalLine = originalLine;
  out.previousOriginalColumn = original.column;
  // A segment without a name ends after four values and leaves previousName alone, so the next
  // name is relative to the last one written.
  if (name >= 0) {
    length += Base64Vlq::encodeInto(segment + length, delta(name, out.previousName));
    out.previousName = name;
  }
  out.text.append(segment, length);
}

// The reverse of writeSegment(): it adds the differences up again and turns indexes back into
// texts. It is const because the set of mappings stays the same; only the way they are held
// changes.
void SourceMapGenerator::readBackWritten() const {
  if (written.text.empty()) return;
  const std::string& text = written.text;
  std::int32_t line = 1;
  std::int32_t column = 0;
  std::int32_t source = 0;
  std::int32_t originalLine = 0;
  std::int32_t originalColumn = 0;
  std::int32_t name = 0;
  std::uint32_t at = 0;
  const auto segmentEnds = [&] { return at >= text.size() || text[at] == ',' || text[at] == ';'; };
  while (at < text.size()) {
    if (text[at] == ';') {
      ++line;
      column = 0;
      ++at;
      continue;
    }
    if (text[at] == ',') {
      ++at;
      continue;
    }
    column += Base64Vlq::decode(text, at, at);
    Mapping mapping{Position(line, column)};
    if (!segmentEnds()) {
      source += Base64Vlq::decode(text, at, at);
      originalLine += Base64Vlq::decode(text, at, at);
      originalColumn += Base64Vlq::decode(text, at, at);
      mapping.source = sources.at(static_cast<std::uint32_t>(source));
      mapping.original = Position(originalLine + 1, originalColumn);
      if (!segmentEnds()) {
        name += Base64Vlq::decode(text, at, at);
        mapping.name = names.at(static_cast<std::uint32_t>(name));
      }
    }
    // Goes straight to the list rather than through addMapping(), which calls this method itself;
    // the sources and names are in their sets already.
    mappings.add(mapping);
  }
  // Clears the previous values and the remembered source along with the text. applySourceMap()
  // depends on that, as it replaces the sets which the remembered index refers to.
  written = Written();
}

void SourceMapGenerator::setFile(const std::string& newFile) { file = newFile; }

void SourceMapGenerator::setSourceContent(const std::string& sourceFile, const std::string& content) {
  // Contents are stored under the path relative to the root, and generateSourcesContent() forms
  // its keys the same way.
  const std::string key = sourceRoot.empty() ? sourceFile : LibUtil::relative(sourceRoot, sourceFile);
  if (content.empty()) {
    sourceContents.erase(key);
  } else {
    sourceContents[key] = content;
  }
}

// Gives one entry per path in the same order, with an empty string where no content is stored, so
// that contents and sources line up by position.
std::vector<std::string> SourceMapGenerator::generateSourcesContent(const std::vector<std::string>& paths,
                                                                    const std::string& root) const {
  std::vector<std::string> result;
  result.reserve(paths.size());
  for (const std::string& path : paths) {
    const auto it = sourceContents.find(root.empty() ? path : LibUtil::relative(root, path));
    result.push_back(it == sourceContents.end() ? std::string() : it->second);
  }
  return result;
}

// The call has a lasting effect: mappings held as text move into the list, and with a filled list
// later appendMapping() calls add to it too.
const std::vector<Mapping>& SourceMapGenerator::sortedMappings() const {
  readBackWritten();
  return mappings.toArray();
}

std::string SourceMapGenerator::serializeMappings() const {
  // Written-out mappings are the only ones.
  if (!written.text.empty()) return written.text;
  const std::vector<Mapping>& sorted = mappings.toArray();
  std::int32_t previousGeneratedLine = 1;
  std::int32_t previousGeneratedColumn = 0;
  std::int32_t previousSource = 0;
  std::int32_t previousOriginalLine = 0;
  std::int32_t previousOriginalColumn = 0;
  std::int32_t previousName = 0;
  std::string result;

  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const Mapping& m = sorted[i];
    if (m.generated.line != previousGeneratedLine) {
      // Sorted lines only grow from here, but an unvalidated line below 1
      // would never be reached by counting up.
      if (m.generated.line < previousGeneratedLine) throw SourceMapException(describeInvalid(m));
      previousGeneratedColumn = 0;
      result.append(static_cast<std::size_t>(m.generated.line - previousGeneratedLine), ';');
      previousGeneratedLine = m.generated.line;
    } else if (i > 0) {
      // Equal neighbours in the sorted list are written once. The test comes before the ',' so
      // that a skipped mapping leaves no empty segment behind.
      if (Mapping::compareByGeneratedPositionsInflated(m, sorted[i - 1]) == 0) continue;
      result += ',';
    }

    // Columns 4 and 9 on one line are written as the differences 4 and 5; the first column of a
    // line is written in full.
    result += Base64Vlq::encode(delta(m.generated.column, previousGeneratedColumn));
    previousGeneratedColumn = m.generated.column;
    // A segment may end after the column. The previous source, original position and name then
    // stay as they are, and the next full segment is relative to them.
    if (m.source.empty()) continue;

    const auto source = static_cast<std::int32_t>(sources.indexOf(m.source));
    result += Base64Vlq::encode(delta(source, previousSource));
    previousSource = source;
    const std::int32_t originalLine = delta(m.original.line, 1);
    result += Base64Vlq::encode(delta(originalLine, previousOriginalLine));
    previousOriginalLine = originalLine;
    result += Base64Vlq::encode(delta(m.original.column, previousOriginalColumn));
    previousOriginalColumn = m.original.column;
    if (m.name.empty()) continue;

    const auto name = static_cast<std::int32_t>(names.indexOf(m.name));
    result += Base64Vlq::encode(delta(name, previousName));
    previousName = name;
  }
  return result;
}

rapidjson::Document SourceMapGenerator::jsonWithoutMappings() const {
  rapidjson::Document json(rapidjson::kObjectType);
  auto& allocator = json.GetAllocator();
  json.AddMember("version", version, allocator);
  if (!file.empty()) json.AddMember("file", jsonString(file, allocator), allocator);
  if (!sourceRoot.empty()) json.AddMember("sourceRoot", jsonString(sourceRoot, allocator), allocator);
  const std::vector<std::string> sourceList = sources.toArray();
  json.AddMember("sources", jsonStrings(sourceList, allocator), allocator);
  // The member is left out altogether when no content is stored; otherwise it has one entry for
  // each source.
  if (!sourceContents.empty()) {
    rapidjson::Value contents(rapidjson::kArrayType);
    for (const std::string& content : generateSourcesContent(sourceList, sourceRoot)) {
      // A default-constructed Value is JSON null, which marks a source without content.
      contents.PushBack(content.empty() ? rapidjson::Value() : jsonString(content, allocator), allocator);
    }
    json.AddMember("sourcesContent", contents, allocator);
  }
  json.AddMember("names", jsonStrings(names.toArray(), allocator), allocator);
  return json;
}

rapidjson::Document SourceMapGenerator::toJson() const {
  rapidjson::Document json = jsonWithoutMappings();
  json.AddMember("mappings", jsonString(serializeMappings(), json.GetAllocator()), json.GetAllocator());
  return json;
}

std::string SourceMapGenerator::toString() const {
  // The mappings text, the last member and most of the map, holds only Base64 digits,
  // ',' and ';': it is appended as it stands instead of being copied into a JSON value
  // and escaped there. The members before it go through the JSON writer.
  const std::string serialized = written.text.empty() ? serializeMappings() : std::string();
  // Text already written out is used by reference, which spares a copy of the largest part;
  // `serialized` is then empty and unused.
  const std::string& mappingsText = written.text.empty() ? serialized : written.text;
  const rapidjson::Document json = jsonWithoutMappings();
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  json.Accept(writer);
  static constexpr std::string_view MAPPINGS_KEY = ",\"mappings\":\"";
  // The object written so far, without its closing brace.
  const std::string_view members(buffer.GetString(), buffer.GetSize() - 1);
  std::string text;
  text.reserve(members.size() + MAPPINGS_KEY.size() + mappingsText.size() + 2);
  // The leading comma in MAPPINGS_KEY is right in every case, because "version", "sources" and
  // "names" are always present before it. The two characters appended last close the string and
  // the object whose brace was cut off above.
  text.append(members).append(MAPPINGS_KEY).append(mappingsText).append("\"}");
  return text;
}

}  // namespace zorv::sourcemap
