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
      files(std::move(fileTypes)),
      wrapperManager(std::make_unique<WrapperManager>(finder)),
      nodeModifiers(std::make_unique<NodeModifiersManager>(finder)),
      typeUtilities(ITypeUtils::create(finder, *wrapperManager)),
      enumUtilities(IEnumUtils::create(*typeUtilities)),
      casts(std::make_unique<CastChecker>(*wrapperManager, finder, *typeUtilities)),
      overloads(IOverloadChooser::create(finder, *wrapperManager, *casts)) {}

CompilationServices::~CompilationServices() = default;

}  // namespace zorv::compiler
