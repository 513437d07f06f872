#pragma once

// A linked program with the library, its annotations typed, and a cast checker
// over the compilation's services. Types are named by their text in the tables
// of the tests ("int?", "Box<descend Base>", "(Base)->void", ...).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "compiler/casts/CastChecker.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "support/FrontEnd.h"

namespace zorv::compiler {

class CastEnv {
 public:
  CastEnv();

  // The named type; an unknown name throws std::out_of_range.
  const ZorvType& operator[](const std::string& name) const;
  std::shared_ptr<symbol_table::Symbol> symbol(const std::string& fqn);

  testing::FrontEnd front;
  WrapperManager wrappers;
  std::unique_ptr<ITypeUtils> utils;
  CastChecker checker;

 private:
  std::map<std::string, ZorvType> named;
};

// One environment for every test of a suite: the library is parsed once.
class CastTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { env = std::make_unique<CastEnv>(); }
  static void TearDownTestSuite() { env.reset(); }

  static const ZorvType& type(const std::string& name) { return (*env)[name]; }
  static const CastChecker& checker() { return env->checker; }

  static std::unique_ptr<CastEnv> env;
};

// The members of a multi-choice type, or the type alone, as texts.
std::vector<std::string> alternativesOf(const ZorvType& type);

}  // namespace zorv::compiler
