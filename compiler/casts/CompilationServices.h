#pragma once

// The program-wide services of one compilation in one record. The driver makes it
// once, when linking is done, over the linked finder and the classified files, and
// hands it by reference to every phase after linking: type checking, semantic
// analysis, the initialisation checks and the transformations. A phase therefore
// cannot be made before linking has made its services.

#include <memory>

namespace zorv::compiler {

class CastChecker;
class GlobalSymbolFinder;
class IEnumUtils;
class IFileTypes;
class IOverloadChooser;
class ITypeUtils;
class NodeModifiersManager;
class WrapperManager;

class CompilationServices {
 public:
  // Makes every service over the finder, which must outlive the record; the
  // classification of the files is kept.
  CompilationServices(GlobalSymbolFinder& finder, std::unique_ptr<IFileTypes> fileTypes);
  // The services of one thread of a phase that runs on several: the finder, the
  // classification of the files and the enumeration records are those of shared, which
  // must outlive the record; every service that keeps caches is the thread's own.
  struct ForThread {};
  CompilationServices(const CompilationServices& shared, ForThread);
  CompilationServices(const CompilationServices&) = delete;
  CompilationServices& operator=(const CompilationServices&) = delete;
  ~CompilationServices();

  // The record never changes after it is made; the services it holds do (caches,
  // the records of enumerations).
  GlobalSymbolFinder& finder() const { return globalSymbolFinder; }
  IFileTypes& fileTypes() const { return *files; }
  WrapperManager& wrappers() const { return *wrapperManager; }
  NodeModifiersManager& modifiers() const { return *nodeModifiers; }
  ITypeUtils& typeUtils() const { return *typeUtilities; }
  IEnumUtils& enumUtils() const { return *enumUtilities; }
  CastChecker& castChecker() const { return *casts; }
  IOverloadChooser& overloadChooser() const { return *overloads; }

 private:
  // In creation order: each service is made over those before it.
  GlobalSymbolFinder& globalSymbolFinder;
  std::unique_ptr<IFileTypes> ownFiles;  // null in a thread's record
  IFileTypes* files;
  std::unique_ptr<WrapperManager> wrapperManager;
  std::unique_ptr<NodeModifiersManager> nodeModifiers;
  std::unique_ptr<ITypeUtils> typeUtilities;
  std::unique_ptr<IEnumUtils> ownEnumUtilities;  // null in a thread's record
  IEnumUtils* enumUtilities;
  std::unique_ptr<CastChecker> casts;
  std::unique_ptr<IOverloadChooser> overloads;
};

}  // namespace zorv::compiler
