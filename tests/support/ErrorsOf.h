#pragma once

// The errors of some codes in log order, as the fixture prints them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/SemanticFixture.h"

namespace zorv::testing {

inline std::vector<std::string> errorsOf(SemanticFixture& f, std::initializer_list<uint32_t> codes) {
  std::vector<std::string> found;
  for (const auto& line : f.diagnostics()) {
    for (uint32_t code : codes) {
      char prefix[8];
      std::snprintf(prefix, sizeof prefix, "E%04u ", static_cast<unsigned>(code));
      if (line.starts_with(prefix)) found.push_back(line);
    }
  }
  return found;
}

struct SemanticCase {
  const char* name;
  std::string source;
  std::vector<std::string> expected;
};

// Each case analysed alone; its errors of the given codes, in log order.
inline void expectErrors(const std::vector<SemanticCase>& cases, std::initializer_list<uint32_t> codes,
                         bool withStdLib = true) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SemanticFixture f(c.source, withStdLib);
    f.analyze();
    EXPECT_EQ(errorsOf(f, codes), c.expected) << c.source;
  }
}

}  // namespace zorv::testing
