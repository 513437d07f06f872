#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sourcemap/ArraySet.h"
#include "sourcemap/Json.h"
#include "sourcemap/Mapping.h"

namespace zorv::sourcemap {

class SourceMapGenerator;

// How a lookup settles for a neighbour when no mapping sits exactly at the
// position asked for. Every value other than AT_OR_AFTER acts as AT_OR_BEFORE.
enum Bias : int {
  AT_OR_BEFORE = 1,
  AT_OR_AFTER = 2,
};

struct BinarySearch {
  static constexpr int NOT_FOUND = -1;
};

// What every reader implementation keeps: the map's members as read, and the
// two sorted mapping lists, decoded on first need. The lists share their
// Mapping objects: a mapping with a source sits in both.
class SourceMapConsumerImpl {
 public:
  explicit SourceMapConsumerImpl(unsigned int version);
  SourceMapConsumerImpl(const SourceMapConsumerImpl&) = delete;
  SourceMapConsumerImpl& operator=(const SourceMapConsumerImpl&) = delete;
  virtual ~SourceMapConsumerImpl();

  // The reader of a JSON text (a leading ")]}'" is dropped first); throws
  // SourceMapException when the text is no JSON.
  static SourceMapConsumerImpl* create(const std::string& json);
  // An indexed reader for an object with "sections", a basic reader otherwise.
  static SourceMapConsumerImpl* create(const rapidjson::Value& json);
  // create() for a map nested in `nesting` indexed maps; maps with sections
  // nested more than MAX_SECTION_NESTING deep are refused.
  static SourceMapConsumerImpl* createNested(const rapidjson::Value& json, unsigned int nesting);
  static constexpr unsigned int MAX_SECTION_NESTING = 64;

  virtual std::string sourceContentFor(const std::string& source, bool returnNullOnMissing) const;
  // Sets each mapping's lastGeneratedColumn.
  virtual void computeColumnSpans();
  virtual bool hasContentsOfAllSources() const;
  virtual std::vector<GeneratedPosition> allGeneratedPositionsFor(const OriginalPosition& original);
  virtual GeneratedPosition generatedPositionFor(const OriginalPosition& original, Bias bias);
  virtual OriginalPosition originalPositionFor(const Position& generated, Bias bias);
  virtual std::vector<std::string> sources() const;

  std::string file() const { return mapFile; }
  std::string sourceRoot() const { return mapSourceRoot; }
  std::vector<std::string> sourcesContent() const { return sourcesContentList; }

  // The lists, decoded first when empty.
  std::vector<std::shared_ptr<Mapping>>& generatedMappings();
  std::vector<std::shared_ptr<Mapping>>& originalMappings();

  // Calls `callback` for every mapping in the given order (1: generated,
  // 2: original), after writing its source and name texts into it.
  void eachMapping(const std::function<void(const Mapping&, void*)>& callback, void* context, int order);

 protected:
  // The indexed reader merges the sets and lists of its sections' readers.
  friend class IndexedSourceMapConsumerImpl;

  // Fills generatedList and originalList from the map.
  virtual void parseMapping() = 0;

  unsigned int version;
  std::string mapFile;
  std::string mapSourceRoot;
  ArraySet sourceSet;
  std::vector<std::string> sourcesContentList;
  ArraySet nameSet;
  std::string mappingsText;
  std::vector<std::shared_ptr<Mapping>> generatedList;
  std::vector<std::shared_ptr<Mapping>> originalList;
};

// The reader of one Source Map Revision 3 document. Copies share one
// implementation; lookups decode and annotate it on first use, so a reader is
// not safe to use from several threads at once.
class SourceMapConsumer {
 public:
  enum MappingOrder : int {
    BY_GENERATED = 1,
    BY_ORIGINAL = 2,
  };

  explicit SourceMapConsumer(const std::string& json);
  explicit SourceMapConsumer(const rapidjson::Value& json);
  // Takes ownership; a facade over null answers only sourceMapType() and
  // throws SourceMapException for anything else.
  explicit SourceMapConsumer(SourceMapConsumerImpl* impl);
  virtual ~SourceMapConsumer();

  // A reader over the generator's present sources, names, contents and mappings.
  static SourceMapConsumer fromSourceMap(const SourceMapGenerator& generator);

  // 1 for a basic reader, 2 for an indexed one, 0 without an implementation.
  int sourceMapType() const;

  std::string file() const;
  std::string sourceRoot() const;
  std::vector<std::string> sourcesContent() const;
  std::vector<std::string> sources() const;
  std::string sourceContentFor(std::string source, bool returnNullOnMissing) const;
  void computeColumnSpans();
  bool hasContentsOfAllSources() const;
  std::vector<GeneratedPosition> allGeneratedPositionsFor(const OriginalPosition& original) const;
  GeneratedPosition generatedPositionFor(const OriginalPosition& original, Bias bias) const;
  OriginalPosition originalPositionFor(const Position& generated, Bias bias) const;
  void eachMapping(const std::function<void(const Mapping&, void*)>& callback, void* context, MappingOrder order) const;

 private:
  SourceMapConsumerImpl& impl() const;

  std::shared_ptr<SourceMapConsumerImpl> implementation;
};

}  // namespace zorv::sourcemap
