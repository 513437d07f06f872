#pragma once

#include <string>

namespace zorv::sourcemap {

// Minimal source-map generator: holds no mappings yet and writes the JSON of
// an empty Revision 3 map. It stands in for the full generator (mappings,
// sources, names) until that is built, with the same constructor and toString.
class SourceMapGenerator {
 public:
  SourceMapGenerator(const std::string& file, const std::string& sourceRoot, bool skipValidation);

  SourceMapGenerator(SourceMapGenerator&&) noexcept = default;
  SourceMapGenerator& operator=(SourceMapGenerator&&) noexcept = default;
  SourceMapGenerator(const SourceMapGenerator&) = delete;
  SourceMapGenerator& operator=(const SourceMapGenerator&) = delete;

  // The whole map as compact JSON: "version", then "file" and "sourceRoot"
  // when not empty, then "sources", "names" and "mappings".
  std::string toString() const;

 private:
  std::string file;
  std::string sourceRoot;
  // Kept for the mapping checks of the full generator; nothing reads it yet.
  [[maybe_unused]] bool skipValidation;
};

}  // namespace zorv::sourcemap
