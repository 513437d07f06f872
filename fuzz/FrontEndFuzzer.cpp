// libFuzzer entry point of the front end. Every input runs through the steps below in
// order; each step reads the trees the steps before it kept. A later phase joins by
// appending its step, so one target and one corpus cover the whole pipeline.
//
// A ParseError is the front end's designed answer to bad input (syntax errors,
// encoding errors, nesting beyond the limit) and ends only the step that threw it.
// Anything else leaves the entry point: an escaping exception, a sanitizer report,
// a stack overflow, a timeout or running out of memory is a finding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Name.h"
#include "parser/ParseError.h"
#include "parser/Parser.h"
#include "parser/ast/Nodes.h"

namespace {

using zorv::parser::ParseError;
using zorv::parser::ParserOpt;
using zorv::parser::ParserOptions;
using zorv::parser::Program;

// What the steps hand on: the input and the trees parsed from it so far.
struct Pipeline {
  const std::string& text;
  std::vector<std::unique_ptr<Program>> programs;
};

// Parses the input with the options given; the tree is kept for the later steps.
void parseWith(Pipeline& pipeline, ParserOptions options) {
  options.set(ParserOpt::NO_SYMBOL_TABLE);
  try {
    pipeline.programs.push_back(zorv::parser::parse(pipeline.text, "fuzz.zorv", options));
  } catch (const ParseError&) {
  }
}

using Step = void (*)(Pipeline& pipeline);

const Step steps[] = {
    [](Pipeline& p) { parseWith(p, {}); },
    [](Pipeline& p) { parseWith(p, ParserOptions{ParserOpt::TOLERANT}); },
    // The symbol table of every tree kept.
    [](Pipeline& p) {
      for (const std::unique_ptr<Program>& program : p.programs) zorv::parser::buildSymbolTable(program);
    },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The names of one input go with its trees, so that a long run does not keep them.
  zorv::common::NameTable names;
  const zorv::common::NameTable::Use use(names);
  const std::string text(reinterpret_cast<const char*>(data), size);
  Pipeline pipeline{text, {}};
  for (const Step step : steps) step(pipeline);
  return 0;
}
