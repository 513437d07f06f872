#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sourcemap/ArraySet.h"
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

}  // namespace zorv::sourcemap
