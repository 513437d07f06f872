#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "common/EnumBitSet.h"

namespace zorv::parser {

class Program;

// Writes lists of Program trees to the syntax-tree archive format and reads them back.
class IAstSerializer {
 public:
  enum class Opt : uint32_t {
    // serialize and deserialize print how long their steps took to the standard error.
    MEASURE_TIME = 0,
  };
  using Opts = common::EnumBitSet<Opt>;
  using Programs = std::vector<std::unique_ptr<Program>>;

  explicit IAstSerializer(Opts options) : options(options) {}
  IAstSerializer(const IAstSerializer&) = delete;
  IAstSerializer& operator=(const IAstSerializer&) = delete;
  virtual ~IAstSerializer();

  // Writes the archive of the programs to the stream.
  virtual void saveInto(const Programs& programs, std::ostream& out) = 0;
  // Reads one archive; every node's parent is the node that owns it.
  virtual Programs loadFrom(std::istream& in) = 0;
  // The same from the archive's bytes in memory, read in place.
  virtual Programs loadFrom(const unsigned char* bytes, size_t size) = 0;

  static std::unique_ptr<IAstSerializer> create(Opts options);

  // saveInto, timed.
  void serialize(const Programs& programs, std::ostream& out);
  // loadFrom, timed.
  Programs deserialize(std::istream& in);
  Programs deserialize(const unsigned char* bytes, size_t size);

  const Opts options;
};

}  // namespace zorv::parser
