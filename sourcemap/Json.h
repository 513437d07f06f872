#pragma once

// The project's only way to RapidJSON: its internal consistency checks must
// throw SourceMapException instead of aborting, and that hook has to be defined
// before the first RapidJSON header of every file (a file that saw the default
// assertion would also break the one-definition rule). Include this header
// instead of any <rapidjson/...> header.

#include <string>

#include "sourcemap/SourceMapException.h"

namespace zorv::sourcemap {

[[noreturn]] inline void failJsonCheck(const char* condition) {
  throw SourceMapException(std::string("JSON value not ") + condition);
}

}  // namespace zorv::sourcemap

#ifdef RAPIDJSON_ASSERT
#error "a RapidJSON header or another assertion hook came before sourcemap/Json.h"
#endif
#define RAPIDJSON_ASSERT(x) (static_cast<bool>(x) ? static_cast<void>(0) : ::zorv::sourcemap::failJsonCheck(#x))

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
