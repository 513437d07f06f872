#pragma once

// A compilation run through the driver's front end up to the end of linking:
// named snippets (user or library code) parsed with parseFiles, with or without
// the standard library, then buildGlobalInfoAndLink, and on request the type
// checking phase. Gives the programs, the program-wide services and the
// diagnostics as short lines.

#include <memory>
#include <string>
#include <vector>

#include "compiler/driver/Compiler.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
class GlobalSymbolFinder;
}

namespace zorv::testing {

class FrontEnd {
 public:
  struct Snippet {
    std::string name;  // the file is "<name>.zorv"
    std::string text;
    bool library = false;  // parsed as standard-library source
  };

  // A missing main file is not reported unless requireMainFile is set; with
  // typeCheck the driver's type checking phase runs after linking. A thread count
  // other than 0 is set on the driver, which otherwise runs small inputs on one.
  explicit FrontEnd(const std::vector<Snippet>& snippets, bool withStdLib = true, bool requireMainFile = false,
                    bool typeCheck = false, size_t threads = 0);
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;
  ~FrontEnd();

  compiler::ICompiler& compiler() { return *instance; }
  compiler::GlobalSymbolFinder& finder();
  const compiler::ErrorLog& log() { return instance->getErrorLog(); }
  // The program of a snippet; throws std::out_of_range for an unknown name.
  parser::Program* program(const std::string& name);

  // Every diagnostic in log order, errors before warnings:
  // "E0107 <message> @ a 2:0, b 2:0" ("W" for warnings; no "@" part without location).
  std::vector<std::string> diagnostics();
  // Only those of one code.
  std::vector<std::string> diagnostics(uint32_t code);

 private:
  std::unique_ptr<compiler::ICompiler> instance;
  std::vector<std::string> names;
};

}  // namespace zorv::testing
