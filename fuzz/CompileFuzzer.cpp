// libFuzzer entry point of the whole compiler: the input is one program file, compiled
// with the standard library through every phase to JavaScript, as zorvc compiles it.
// An input of odd length is compiled as with "-d", so that the debug names and the
// source map are built too; an even one as the normal build with short names.
//
// Diagnostics (parse errors included) are the compiler's designed answer to bad input.
// Anything else is a finding: an escaping exception, a sanitizer report, a stack
// overflow, a timeout, running out of memory, and in the debug build a source map that
// the reader refuses or that does not write back to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/Name.h"
#include "compiler/driver/Compiler.h"
#include "sourcemap/SourceMapConsumer.h"
#include "sourcemap/SourceMapException.h"
#include "sourcemap/SourceMapGenerator.h"

namespace {

using zorv::compiler::ICompiler;
using zorv::compiler::ZorvInputFile;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "compile fuzzer: %s\n", what.c_str());
  std::abort();
}

// The map of a debug build reads back, and the reader's contents write the same text.
void checkMap(const std::string& map) {
  try {
    const zorv::sourcemap::SourceMapConsumer consumer(map);
    if (zorv::sourcemap::SourceMapGenerator::fromSourceMap(consumer).toString() != map) {
      finding("the source map does not write back unchanged:\n" + map);
    }
  } catch (const zorv::sourcemap::SourceMapException& e) {
    finding(std::string("the source map does not read back: ") + e.what() + "\n" + map);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The compiler writes parse errors to the standard output; the runs need no text.
  std::cout.setstate(std::ios::badbit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool debug = size % 2 == 1;
  const std::vector<ZorvInputFile> inputs{
      ZorvInputFile{"/fuzz/main.zorv", std::string(reinterpret_cast<const char*>(data), size), false}};
  // The names of one input go with its compilation, so that a long run does not keep
  // them; the compiler's caches in static storage intern in the process table.
  zorv::common::NameTable names;
  const zorv::common::NameTable::Use use(names);
  try {
    std::unique_ptr<ICompiler> compiler = ICompiler::create();
    std::string javaScript;
    const ICompiler::CompileResult result = compiler->compile(inputs, javaScript, debug);
    if (debug && !javaScript.empty()) checkMap(result.second.toString());
  } catch (const std::exception& e) {
    finding(std::string("exception escaped the compiler: ") + e.what());
  } catch (...) {
    finding("unknown exception escaped the compiler");
  }
  return 0;
}
