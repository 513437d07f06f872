#pragma once

// The compilation's services over the programs of a front end, made as the driver
// makes them when linking is done, for tests that create the phases themselves.

#include <memory>

#include "compiler/casts/CastChecker.h"
#include "compiler/casts/CompilationServices.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/link/FileTypes.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "support/FrontEnd.h"

namespace zorv::testing {

// Over the front end's finder, which must outlive the record. The files are
// classified without requiring a main file; the classification's messages are
// dropped, as linking has reported them in the front end's log.
std::unique_ptr<compiler::CompilationServices> makeServices(FrontEnd& front);

}  // namespace zorv::testing
