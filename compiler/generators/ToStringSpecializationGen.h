#pragma once

// Generates specialised string-conversion functions on request and caches them
// per type. Generates nothing yet.

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class SystemDictionaryInfo;
class WrapperManager;

class ToStringSpecializationGen {
 public:
  // All four must outlive the generator.
  ToStringSpecializationGen(const GlobalSymbolFinder& finder, const WrapperManager& wrappers, AstModifyHelper& helper,
                            const SystemDictionaryInfo& dictionaries);
  ToStringSpecializationGen(const ToStringSpecializationGen&) = delete;
  ToStringSpecializationGen& operator=(const ToStringSpecializationGen&) = delete;
  ~ToStringSpecializationGen();
};

}  // namespace zorv::compiler
