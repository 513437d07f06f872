// The loader of the stored archive, apart from the intrinsic names: only code that
// loads the library needs the archive's bytes linked in.

#include <cstring>
#include <istream>
#include <streambuf>
#include <stdexcept>
#include <string>

#include "compiler/stdlib/StdLib.h"
#include "compiler/stdlib/StoredStdLibArchive.h"
#include "parser/Parser.h"
#include "parser/ast/Nodes.h"
#include "parser/serial/IAstSerializer.h"

namespace zorv::compiler::Loader {

namespace {

// Reads the archive's bytes where they are linked in, without a copy; the
// archive reader takes them a few bytes at a time.
class ArchiveBuffer final : public std::streambuf {
 public:
  ArchiveBuffer(const unsigned char* bytes, std::size_t size) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes));  // only ever read
    setg(begin, begin, begin + size);
  }

 protected:
  std::streamsize xsgetn(char* out, std::streamsize count) override {
    const std::streamsize available = egptr() - gptr();
    const std::streamsize taken = count < available ? count : available;
    std::memcpy(out, gptr(), static_cast<std::size_t>(taken));
    gbump(static_cast<int>(taken));
    return taken;
  }
};

}  // namespace

std::vector<std::unique_ptr<parser::Program>> StdLib::getBuiltInAsts() {
  ArchiveBuffer buffer(STORED_STDLIB_ARCHIVE, STORED_STDLIB_ARCHIVE_SIZE);
  std::istream stream(&buffer);
  auto programs = parser::IAstSerializer::create({})->deserialize(stream);
  for (const auto& program : programs) {
    // The build packs one program per library source, never an absent one.
    if (!program) throw std::runtime_error("Internal Error: the stored standard library holds an absent program.");
    parser::buildSymbolTable(program);
  }
  return programs;
}

}  // namespace zorv::compiler::Loader
