#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "sourcemap/ArraySet.h"
#include "sourcemap/Base64.h"
#include "sourcemap/Json.h"
#include "sourcemap/Mapping.h"

namespace zorv::sourcemap {

class SourceMapConsumer;

// Collects mappings between the generated JavaScript and its source files and
// writes them as one Source Map Revision 3 JSON text. Sources and names are
// numbered in the order of their first mapping.
class SourceMapGenerator {
 public:
  // With `skipValidation` mappings are taken as given; the caller must then
  // still supply generated lines of at least 1.
  SourceMapGenerator(const std::string& file, const std::string& sourceRoot, bool skipValidation);

  SourceMapGenerator(SourceMapGenerator&&) noexcept = default;
  SourceMapGenerator& operator=(SourceMapGenerator&&) noexcept = default;
  SourceMapGenerator(const SourceMapGenerator&) = delete;
  SourceMapGenerator& operator=(const SourceMapGenerator&) = delete;

  // A generator holding the mappings and source contents of a read map, its
  // sources made relative to the map's source root; every mapping is validated.
  static SourceMapGenerator fromSourceMap(const SourceMapConsumer& consumer);
  // Redirects the mappings into `sourceFile` (the map's own "file" when empty)
  // through that file's map to the places in its sources; the sources and
  // names become those the mappings then use. Redirected sources and imported
  // content keys are joined to `sourceMapPath` when it is not empty.
  void applySourceMap(const SourceMapConsumer& consumer, const std::string& sourceFile,
                      const std::string& sourceMapPath);

  // Throws SourceMapException for an invalid mapping (unless validation is
  // off), registering nothing.
  void addMapping(const Mapping& mapping);
  // The same as addMapping(Mapping(generated, original, source, name)), but a
  // valid mapping after every mapping so far is written out at once instead of
  // being kept: the fast way for a writer whose positions only grow.
  void appendMapping(const Position& generated, const Position& original, const std::string& source,
                     const std::string& name);
  // The index of a source or a name, added to the map's list when new, for the
  // appendMapping below. Added at once, whether or not a mapping then uses it.
  std::int32_t sourceIndex(const std::string& source);
  std::int32_t nameIndex(const std::string& name);
  // The same as the appendMapping above with the texts of those indexes (a source
  // that is not the empty text; a name index below 0: no name), for a writer that
  // has the indexes at hand.
  void appendMapping(const Position& generated, const Position& original, std::int32_t source, std::int32_t name);

  class SegmentWriter;

  void setFile(const std::string& newFile);
  // Stores the content of a source (keyed relative to the source root); an
  // empty content removes the stored one.
  void setSourceContent(const std::string& sourceFile, const std::string& content);
  // For each path in order, its stored content (keyed relative to `root`), or
  // the empty text.
  std::vector<std::string> generateSourcesContent(const std::vector<std::string>& paths, const std::string& root) const;

  // The "mappings" text: segments of the generated column, then source index,
  // original line (from 0) and column, then name index, each as a VLQ delta;
  // lines separated by ";", segments by ",". Exact repeats are written once.
  std::string serializeMappings() const;
  // All mappings in generated order (those written out are read back first).
  const std::vector<Mapping>& sortedMappings() const;
  // The whole map: "version", then "file" and "sourceRoot" when not empty,
  // "sources", "sourcesContent" when any content is stored, "names" and
  // "mappings".
  rapidjson::Document toJson() const;
  // toJson() as compact JSON.
  std::string toString() const;

 private:
  // The reader built from a generator takes over its data directly.
  friend class BasicSourceMapConsumerImpl;

  // toJson() without "mappings".
  rapidjson::Document jsonWithoutMappings() const;

  std::int32_t version = 3;
  std::string file;
  std::string sourceRoot;
  ArraySet sources;
  std::unordered_map<std::string, std::string> sourceContents;
  ArraySet names;
  // Whether a mapping can be written out as a segment after the one written last.
  static bool canWriteOut(const Position& generated, const Position& original) {
    return generated.line >= 1 && generated.column >= 0 && original.line >= 1 && original.column >= 0;
  }
  static bool isAfter(const Position& generated, const Position& last) {
    return generated.line > last.line || (generated.line == last.line && generated.column > last.column);
  }
  // Deltas wrap in 32 bits like the VLQ values that carry them, so fields of
  // unvalidated mappings never overflow.
  static std::int32_t delta(std::int32_t value, std::int32_t previous) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(previous));
  }
  // Writes out a valid mapping after every mapping so far.
  void writeSegment(const Position& generated, const Position& original, std::int32_t source, std::int32_t name);
  // Reads the written-out mappings back into `mappings`, for the operations
  // that need them as objects.
  void readBackWritten() const;

  // Sorted on first use by the const writers; the set of mappings never changes.
  // While mappings are written out by appendMapping it stays empty.
  mutable MappingList mappings;
  bool skipValidation;

  // The "mappings" text of the mappings written out, and the values their
  // deltas continue from.
  struct Written {
    std::string text;
    Position lastGenerated{0, 0};
    std::int32_t previousColumn = 0;
    std::int32_t previousSource = 0;
    std::int32_t previousOriginalLine = 0;
    std::int32_t previousOriginalColumn = 0;
    std::int32_t previousName = 0;
    // The source of the last mapping written, whose index is at hand.
    std::string lastSource;
    std::int32_t lastSourceIndex = -1;
  };
  mutable Written written;
};

// The appendMapping with indexes, for a writer with many mappings in generated order:
// each segment is encoded straight into room held past the end of the mappings text,
// without a call or a check of the string per segment. The room is cut off when the
// writer is destroyed; until then mappings are added through the writer alone.
class SourceMapGenerator::SegmentWriter {
 public:
  explicit SegmentWriter(SourceMapGenerator& generator) : generator(generator) { open(); }
  ~SegmentWriter() { close(); }
  SegmentWriter(const SegmentWriter&) = delete;
  SegmentWriter& operator=(const SegmentWriter&) = delete;

  // The same as generator.appendMapping(generated, original, source, name). Inlined
  // into the caller's loop: it runs once per segment.
  [[gnu::always_inline]] void append(const Position& generated, const Position& original, std::int32_t source,
                                     std::int32_t name) {
    Written& out = generator.written;
    if (!canWriteOut(generated, original) || !isAfter(generated, out.lastGenerated) || !generator.mappings.empty()) {
      appendGenerally(generated, original, source, name);
      return;
    }
    appendSegment(generated, original, source, name);
  }

 private:
  // A separator and five values of at most seven digits.
  static constexpr std::size_t MAX_SEGMENT = 36;
  // The room added at a time: small enough that the string's zero fill stays cheap.
  static constexpr std::size_t ROOM = 1024;

  // The general way, through the string as it stands.
  [[gnu::noinline]] void appendGenerally(const Position& generated, const Position& original, std::int32_t source,
                                         std::int32_t name) {
    close();
    try {
      generator.appendMapping(generated, original, source, name);
    } catch (...) {
      open();
      throw;
    }
    open();
  }

  [[gnu::always_inline]] void appendSegment(const Position& generated, const Position& original, std::int32_t source,
                                            std::int32_t name) {
    Written& out = generator.written;
    // A new line is the run of ";" that ends the lines before it, else "," after the
    // segment before on the line.
    const std::size_t lines = generated.line != out.lastGenerated.line
                                  ? static_cast<std::size_t>(generated.line - std::max(out.lastGenerated.line, 1))
                                  : 0;
    if (static_cast<std::size_t>(limit - cursor) < lines + MAX_SEGMENT) grow(lines + MAX_SEGMENT);
    char* at = cursor;
    if (generated.line != out.lastGenerated.line) {
      std::memset(at, ';', lines);
      at += lines;
      out.previousColumn = 0;
    } else {
      *at++ = ',';
    }
    out.lastGenerated = generated;
    const std::int32_t originalLine = original.line - 1;
    at += Base64Vlq::encodeInto(at, delta(generated.column, out.previousColumn));
    at += Base64Vlq::encodeInto(at, delta(source, out.previousSource));
    at += Base64Vlq::encodeInto(at, delta(originalLine, out.previousOriginalLine));
    at += Base64Vlq::encodeInto(at, delta(original.column, out.previousOriginalColumn));
    out.previousColumn = generated.column;
    out.previousSource = source;
    out.previousOriginalLine = originalLine;
    out.previousOriginalColumn = original.column;
    if (name >= 0) {
      at += Base64Vlq::encodeInto(at, delta(name, out.previousName));
      out.previousName = name;
    }
    cursor = at;
  }

  void open() { place(generator.written.text.size(), ROOM); }
  void close() { generator.written.text.resize(static_cast<std::size_t>(cursor - generator.written.text.data())); }
  void grow(std::size_t needed) { place(static_cast<std::size_t>(cursor - generator.written.text.data()), needed); }
  // Keeps at least `room` bytes after the first `used` of the text (the string's
  // capacity grows by its own steps) and places the cursor after those bytes.
  void place(std::size_t used, std::size_t room) {
    std::string& text = generator.written.text;
    text.resize(used + std::max(room, ROOM));
    cursor = text.data() + used;
    limit = text.data() + text.size();
  }

  SourceMapGenerator& generator;
  char* cursor = nullptr;
  char* limit = nullptr;
};

}  // namespace zorv::sourcemap
