#pragma once

#include <string>
#include <vector>

#include "sourcemap/SourceMapConsumer.h"

namespace zorv::sourcemap {

// The reader of an ordinary map ("version", "sources", "names", "mappings").
// Lookups are binary searches over the two sorted mapping lists.
class BasicSourceMapConsumerImpl : public SourceMapConsumerImpl {
 public:
  // Reads every member but the mappings, which are decoded on first need.
  explicit BasicSourceMapConsumerImpl(const rapidjson::Value& json);
  // Takes over the generator's data; its sorted mappings become both lists.
  explicit BasicSourceMapConsumerImpl(const SourceMapGenerator& generator);
  ~BasicSourceMapConsumerImpl() override;

  std::string sourceContentFor(const std::string& source, bool returnNullOnMissing) const override;
  void computeColumnSpans() override;
  bool hasContentsOfAllSources() const override;
  std::vector<GeneratedPosition> allGeneratedPositionsFor(const OriginalPosition& original) override;
  GeneratedPosition generatedPositionFor(const OriginalPosition& original, Bias bias) override;
  OriginalPosition originalPositionFor(const Position& generated, Bias bias) override;
  std::vector<std::string> sources() const override;

 protected:
  void parseMapping() override;

 private:
  // The source asked for, relative to the source root when there is one.
  std::string relativeSource(const std::string& source) const;
};

}  // namespace zorv::sourcemap
