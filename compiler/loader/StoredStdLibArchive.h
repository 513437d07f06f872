#pragma once

#include <cstddef>

namespace zorv::compiler::Loader {

// The stored standard-library archive. Defined in a source generated when the
// compiler is built, in a library of its own that zorvc and the tests link.
extern const unsigned char STORED_STDLIB_ARCHIVE[];
extern const std::size_t STORED_STDLIB_ARCHIVE_SIZE;

}  // namespace zorv::compiler::Loader
