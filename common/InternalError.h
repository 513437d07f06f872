#pragma once

namespace zorv::common {

// Raises std::runtime_error "Internal Error <code>: <text of the code>" for an
// internal inconsistency of the compiler. A code without a text raises
// std::out_of_range instead.
[[noreturn]] void internalerror(int code);

}  // namespace zorv::common
