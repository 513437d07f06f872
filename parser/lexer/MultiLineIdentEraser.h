#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zorv::parser {

// Removes the common indentation from the value of a triple-quoted string: the
// indentation of the first non-blank line is stripped from every line that starts
// with it, and the blank lines at the beginning and the end are dropped.
class MultiLineIdentEraser {
 public:
  static std::string eraseIdents(std::string&& text);

  explicit MultiLineIdentEraser(std::string&& text);

  void splitIntoLines();
  std::string getIdent() const;
  void process();
  // First and last non-blank line, (-1, -1) when every line is blank.
  std::pair<int32_t, int32_t> getNonEmptyLineRange() const;
  std::string getResult() const;

  std::string text;
  std::vector<std::string> lines;
  std::vector<std::string> lineEnds;  // the terminator after each line but the last
};

}  // namespace zorv::parser
