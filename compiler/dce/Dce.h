#pragma once

// Dead-code elimination: walks all programs from their roots (the main program,
// the initialised externals at the top of each file, the module-scoped static
// constructors, one constructor of every used class) and records what the output
// needs. The same object serves the information run before the transformations
// and the two marking runs.

#include <memory>
#include <vector>

#include "common/Maybe.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/dce/SystemDictionaryInfo.h"

namespace zorv::parser {
class Program;
}

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {

class ErrorLog;
class GlobalSymbolFinder;
class NodeModifiersManager;

class Dce {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  // What the information run hands to the transformations.
  class CodeInfo {
   public:
    explicit CodeInfo(const GlobalSymbolFinder& finder);
    CodeInfo(CodeInfo&& other) noexcept;
    CodeInfo& operator=(CodeInfo&& other) noexcept;
    ~CodeInfo();

    // Hands the record over; null once taken.
    std::unique_ptr<MultiImplInterfaceInfo> takeMultiImplInterfaceInfo() { return std::move(multiImplInterfaceInfo); }
    const MultiImplInterfaceInfo* getMultiImplInterfaceInfo() const { return multiImplInterfaceInfo.get(); }
    SystemDictionaryInfo& getSystemDictionaryInfo() { return systemDictionaryInfo; }
    const SystemDictionaryInfo& getSystemDictionaryInfo() const { return systemDictionaryInfo; }
    // Empties the dictionary record and starts a new interface record.
    void clear();

   private:
    friend class Dce;
    const GlobalSymbolFinder* finder;
    SystemDictionaryInfo systemDictionaryInfo;
    std::unique_ptr<MultiImplInterfaceInfo> multiImplInterfaceInfo;
  };

  class PImpl;

  // All four are held by reference and must outlive the object.
  Dce(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiersManager,
      const std::vector<symbol_table::Symbol*>& moduleStaticConstructors, ErrorLog* errorLog);
  Dce(const Dce&) = delete;
  Dce& operator=(const Dce&) = delete;
  ~Dce();

  // A marking run; replaces the content of *out. Without a main program nothing
  // happens and *out is left as it was.
  void markAllUsedFunctions(Maybe<parser::Program*> mainProgram, const Programs& programs, DceResult* out);
  // The information run: dictionary conversions and interfaces inherited twice.
  CodeInfo collectCodeInfo(Maybe<parser::Program*> mainProgram, const Programs& programs);

 private:
  std::unique_ptr<PImpl> impl;
};

}  // namespace zorv::compiler
