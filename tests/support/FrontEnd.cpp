/*
 * Runs the driver through parsing and linking, and on request type checking, inside the
 * constructor, so that a finished object only has to be read. Options are set on the driver before
 * the snippets are parsed. Snippet names are kept in input order and serve as indexes into the
 * driver's programs, while log entries are turned into short lines on each call.
 */
#include "FrontEnd.h"

#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "compiler/services/GlobalSymbolFinder.h"

namespace zorv::testing {

namespace {

std::string formatEntry(const compiler::ErrorLog::Err& entry) {
  std::ostringstream out;
  // The width pads the code with zeros, so 107 after an error's letter prints as E0107.
  out << (entry.type == compiler::ErrorLog::ErrType::WARNING ? 'W' : 'E') << std::setw(4) << std::setfill('0')
      << entry.id << ' ' << entry.message;
  const char* separator = " @ ";
  for (const auto& location : entry.locations) {
    std::string file = location.path ? *location.path : "?";
    // Only a name longer than the extension is cut: "a.zorv" becomes "a", while a bare ".zorv"
    // stays whole.
    if (file.size() > 5 && file.ends_with(".zorv")) file.resize(file.size() - 5);
    out << separator << file << ' ' << location.start.line << ':' << location.start.column;
    separator = ", ";
  }
  return out.str();
}

}  // namespace

FrontEnd::FrontEnd(const std::vector<Snippet>& snippets, bool withStdLib, bool requireMainFile, bool typeCheck,
                   size_t threads)
    : instance(compiler::ICompiler::create()) {
  if (threads != 0) instance->setThreadCount(threads);
  std::vector<compiler::ZorvInputFile> inputs;
  for (const auto& snippet : snippets) {
    inputs.push_back({snippet.name + ".zorv", snippet.text, snippet.library});
    names.push_back(snippet.name);
  }
  if (!withStdLib) instance->disableStdLib();
  if (!requireMainFile) instance->allowMissingMainFile();
  // Only a failed parse throws. The outcome of linking and type checking is not examined here, so
  // their errors stay in the log for diagnostics to return.
  if (!instance->parseFiles(inputs, {})) throw std::runtime_error("snippets do not parse");
  instance->buildGlobalInfoAndLink();
  if (typeCheck) instance->typeCheck();
}

FrontEnd::~FrontEnd() = default;

compiler::GlobalSymbolFinder& FrontEnd::finder() {
  compiler::GlobalSymbolFinder* found = instance->getGlobalSymbolFinder();
  if (found == nullptr) throw std::logic_error("no global symbol finder");
  return *found;
}

parser::Program* FrontEnd::program(const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    // Relies on the driver listing the snippets' programs first and in the order they were passed.
    if (names[i] == name) return instance->getPrograms().at(i).get();
  }
  throw std::out_of_range("no snippet \"" + name + "\"");
}

std::vector<std::string> FrontEnd::diagnostics() {
  std::vector<std::string> lines;
  for (const auto& entry : log().getErrors()) lines.push_back(formatEntry(entry));
  for (const auto& entry : log().getWarnings()) lines.push_back(formatEntry(entry));
  return lines;
}

std::vector<std::string> FrontEnd::diagnostics(uint32_t code) {
  std::vector<std::string> lines;
  for (const auto& entry : log().getErrors()) {
    if (entry.id == code) lines.push_back(formatEntry(entry));
  }
  for (const auto& entry : log().getWarnings()) {
    if (entry.id == code) lines.push_back(formatEntry(entry));
  }
  return lines;
}

}  // namespace zorv::testing
