/*
 * Keeps its own copy of the message, so the pointer from what() stays valid while the exception
 * object lives.
 */
#include "sourcemap/SourceMapException.h"

namespace zorv::sourcemap {

SourceMapException::SourceMapException(const std::string& message) : message(message) {}

SourceMapException::~SourceMapException() = default;

const char* SourceMapException::what() const noexcept { return message.c_str(); }

}  // namespace zorv::sourcemap
