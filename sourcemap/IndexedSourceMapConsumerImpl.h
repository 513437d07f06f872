#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sourcemap/SourceMapConsumer.h"

namespace zorv::sourcemap {

// The reader of a map made of sections, each a map of its own that starts at an
// offset of the generated file. Lookups go to the section concerned; the
// mapping lists are the merge of all sections.
class IndexedSourceMapConsumerImpl : public SourceMapConsumerImpl {
 public:
  struct Section {
    // Where the section starts, both counted from 1 (the document's offset + 1).
    Position generatedOffset;
    std::shared_ptr<SourceMapConsumerImpl> consumer;
  };

  // `nesting` counts the indexed maps around this one.
  explicit IndexedSourceMapConsumerImpl(const rapidjson::Value& json, unsigned int nesting = 0);
  ~IndexedSourceMapConsumerImpl() override;

  std::string sourceContentFor(const std::string& source, bool returnNullOnMissing) const override;
  bool hasContentsOfAllSources() const override;
  GeneratedPosition generatedPositionFor(const OriginalPosition& original, Bias bias) override;
  OriginalPosition originalPositionFor(const Position& generated, Bias bias) override;
  std::vector<std::string> sources() const override;

 protected:
  void parseMapping() override;

 private:
  std::vector<Section> sections;
};

}  // namespace zorv::sourcemap
