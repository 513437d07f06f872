#pragma once

#include <functional>
#include <string>

#include "sourcemap/SourceMapException.h"

namespace zorv::sourcemap::test {

// The message of the SourceMapException that `body` throws, or "no exception".
inline std::string errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const SourceMapException& e) {
    return e.what();
  }
  return "no exception";
}

}  // namespace zorv::sourcemap::test
