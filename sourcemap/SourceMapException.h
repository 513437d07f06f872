#pragma once

#include <exception>
#include <string>

namespace zorv::sourcemap {

// The one exception of the source-map library: every misuse and every malformed
// input is reported with a message text, never with a code.
class SourceMapException : public std::exception {
 public:
  explicit SourceMapException(const std::string& message);
  ~SourceMapException() override;

  const char* what() const noexcept override;

 private:
  std::string message;
};

}  // namespace zorv::sourcemap
