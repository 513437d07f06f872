/*
 * Builds a TcUtils together with the objects it is constructed from, so a test only declares a
 * TcToolbox and calls tcUtils.
 */
#pragma once

// The type checker's toolbox (TcUtils) over the services of a small linked
// program without the library.

#include <memory>

#include "compiler/casts/CastChecker.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "support/FrontEnd.h"

namespace zorv::testing {

class TcToolbox {
 public:
  TcToolbox()
      : front({{"main", "int x = 1;"}}, false),
        wrappers(front.finder()),
        modifiers(front.finder()),
        typeUtils(compiler::ITypeUtils::create(front.finder(), wrappers)),
        castChecker(wrappers, front.finder(), *typeUtils),
        tcUtils(front.finder(), wrappers, modifiers, *typeUtils, castChecker) {}

  // Members are initialized in declaration order, whatever the initializer list says. front must
  // stay first and tcUtils last, because each constructor call uses members declared above it.
  FrontEnd front;
  compiler::WrapperManager wrappers;
  compiler::NodeModifiersManager modifiers;
  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  compiler::CastChecker castChecker;
  compiler::TcUtils tcUtils;
};

}  // namespace zorv::testing
