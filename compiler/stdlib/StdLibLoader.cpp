// The loader of the stored archive, apart from the intrinsic names: only code that
// loads the library needs the archive's bytes linked in.

#include <stdexcept>
#include <string>

#include "common/InternalError.h"
#include "compiler/stdlib/StdLib.h"
#include "compiler/stdlib/StoredStdLibArchive.h"
#include "parser/Parser.h"
#include "parser/ast/Nodes.h"
#include "parser/serial/IAstSerializer.h"

namespace zorv::compiler::Loader {

std::vector<std::unique_ptr<parser::Program>> StdLib::getBuiltInAsts() {
  // Read in place where the archive's bytes are linked in.
  auto programs = parser::IAstSerializer::create({})->deserialize(STORED_STDLIB_ARCHIVE, STORED_STDLIB_ARCHIVE_SIZE);
  for (const auto& program : programs) {
    // The build packs one program per library source, never an absent one.
    if (!program) common::internalError("Internal Error: the stored standard library holds an absent program.");
    parser::buildSymbolTable(program);
  }
  return programs;
}

}  // namespace zorv::compiler::Loader
