/*
 * Builds the services of a compilation in dependency order, either as the main record or as a
 * thread's record over a shared one. The initialisers follow the order of the member declarations,
 * because later services are constructed from references to earlier ones.
 */
#include "compiler/casts/CompilationServices.h"

#include <utility>

#include "compiler/casts/CastChecker.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/link/FileTypes.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/ITypeUtils.h"

namespace zorv::compiler {

CompilationServices::CompilationServices(GlobalSymbolFinder& finder, std::unique_ptr<IFileTypes> fileTypes)
    : globalSymbolFinder(finder),
      ownFiles(std::move(fileTypes)),
      files(ownFiles.get()),
      wrapperManager(std::make_unique<WrapperManager>(finder)),
      nodeModifiers(std::make_unique<NodeModifiersManager>(finder)),
      typeUtilities(ITypeUtils::create(finder, *wrapperManager)),
      ownEnumUtilities(IEnumUtils::create(*typeUtilities)),
      enumUtilities(ownEnumUtilities.get()),
      casts(std::make_unique<CastChecker>(*wrapperManager, finder, *typeUtilities)),
      overloads(IOverloadChooser::create(finder, *wrapperManager, *casts)) {}

// ownFiles and ownEnumUtilities stay null here; the raw pointers lead to the objects that shared
// owns or uses itself.
CompilationServices::CompilationServices(const CompilationServices& shared, ForThread)
    : globalSymbolFinder(shared.globalSymbolFinder),
      files(shared.files),
      wrapperManager(std::make_unique<WrapperManager>(globalSymbolFinder)),
      nodeModifiers(std::make_unique<NodeModifiersManager>(globalSymbolFinder)),
      typeUtilities(ITypeUtils::create(globalSymbolFinder, *wrapperManager)),
      enumUtilities(shared.enumUtilities),
      casts(std::make_unique<CastChecker>(*wrapperManager, globalSymbolFinder, *typeUtilities)),
      overloads(IOverloadChooser::create(globalSymbolFinder, *wrapperManager, *casts)) {
  // The modifiers manager is new, so this setting has to be carried over for the thread to work as
  // shared does.
  nodeModifiers->cacheFunctionModifiers = shared.nodeModifiers->cacheFunctionModifiers;
}

// Defined here because destroying the unique_ptr members needs the complete service types, which
// the header only declares.
CompilationServices::~CompilationServices() = default;

}  // namespace zorv::compiler
