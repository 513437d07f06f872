/*
 * Strips a shared indentation from a multi-line string and trims the blank lines around it. The
 * constructor cuts the text into lines and their terminators, process() shortens the lines in
 * place, and getResult() joins what remains, so eraseIdents() runs them in that order. For a
 * non-empty text, lineEnds[i] follows lines[i] and the last line has no terminator.
 */
#include "parser/lexer/MultiLineIdentEraser.h"

#include "common/StringUtils.h"

namespace zorv::parser {

namespace {

// Only spaces and tabs, or nothing.
bool isBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// Length of the line terminator at i, 0 when there is none.
size_t terminatorLength(const std::string& s, size_t i) {
  // "\r\n" must count as one terminator of two bytes; taken singly, the pair would produce an
  // extra empty line.
  if (s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
  if (s[i] == '\n') return 1;
  // U+2028 and U+2029: E2 80 A8 / E2 80 A9
  if (s.compare(i, 3, "\xE2\x80\xA8") == 0 || s.compare(i, 3, "\xE2\x80\xA9") == 0) return 3;
  return 0;
}

}  // namespace

std::string MultiLineIdentEraser::eraseIdents(std::string&& text) {
  MultiLineIdentEraser eraser(std::move(text));
  eraser.process();
  return eraser.getResult();
}

MultiLineIdentEraser::MultiLineIdentEraser(std::string&& text) : text(std::move(text)) { splitIntoLines(); }

void MultiLineIdentEraser::splitIntoLines() {
  lines.clear();
  lineEnds.clear();
  if (text.empty()) return;
  size_t lineBegin = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t len = terminatorLength(text, i);
    if (len == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(lineBegin, i - lineBegin));
    lineEnds.push_back(text.substr(i, len));
    i += len;
    lineBegin = i;
  }
  // What follows the last terminator is a line even when empty: "a\n" gives the lines "a" and ""
  // with one entry in lineEnds.
  lines.push_back(text.substr(lineBegin));
}

std::string MultiLineIdentEraser::getIdent() const {
  for (const auto& line : lines) {
    // The first non-blank line decides alone: if it is not indented, the result is empty and
    // process() changes nothing.
    if (!isBlank(line)) return line.substr(0, line.find_first_not_of(" \t"));
  }
  return {};
}

void MultiLineIdentEraser::process() {
  if (text.empty() || lines.empty()) return;
  const std::string ident = getIdent();
  if (ident.empty()) return;
  for (auto& line : lines) {
    line = common::rmHead(line, ident);
  }
}

std::pair<int32_t, int32_t> MultiLineIdentEraser::getNonEmptyLineRange() const {
  int32_t first = -1;
  int32_t last = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (isBlank(lines[i])) continue;
    if (first < 0) first = static_cast<int32_t>(i);
    last = static_cast<int32_t>(i);
  }
  return {first, last};
}

std::string MultiLineIdentEraser::getResult() const {
  if (text.empty() || lines.empty()) return {};
  const auto [first, last] = getNonEmptyLineRange();
  if (first < 0) return {};
  std::string result = lines[first];
  for (int32_t i = first + 1; i <= last; ++i) {
    result += lineEnds[i - 1];
    result += lines[i];
  }
  return result;
}

}  // namespace zorv::parser
