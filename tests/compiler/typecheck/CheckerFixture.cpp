/*
 * Sets up a type checker over one program named t, with or without the standard library. A test
 * then either runs the whole check or just the visits, which leave literals unsettled.
 */
#include "CheckerFixture.h"

#include "compiler/typecheck/TypeAnnotationChecker.h"

namespace zorv::testing {

CheckerFixture::CheckerFixture(const std::string& text, bool withStdLib)
    : front({{"t", text}}, withStdLib),
      services(makeServices(front)),
      wrappers(services->wrappers()),
      modifiers(services->modifiers()),
      typeUtils(services->typeUtils()),
      checker(compiler::ITypeChecker::create(front.compiler().getErrorLog(), *services)),
      peer(*checker) {}

void CheckerFixture::check() { checker->check(front.compiler().getPrograms()); }

void CheckerFixture::checkUnresolved() {
  const auto& programs = front.compiler().getPrograms();
  // Written types are visited in all programs first, because the visits of the programs rely on
  // them.
  peer.checkingTypeAnnotations() = true;
  for (const auto& program : programs) {
    for (parser::Type* type : compiler::TypeAnnotationCollector::getAllTopTypes(program.get())) peer.visit(type);
  }
  peer.checkingTypeAnnotations() = false;
  for (const auto& program : programs) peer.visit(program.get());
}

}  // namespace zorv::testing
