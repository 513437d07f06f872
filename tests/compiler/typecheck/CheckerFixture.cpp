#include "CheckerFixture.h"

#include "compiler/typecheck/TypeAnnotationChecker.h"

namespace zorv::testing {

CheckerFixture::CheckerFixture(const std::string& text, bool withStdLib)
    : front({{"t", text}}, withStdLib),
      wrappers(front.finder()),
      modifiers(front.finder()),
      typeUtils(compiler::ITypeUtils::create(front.finder(), wrappers)),
      checker(compiler::ITypeChecker::create(front.compiler().getErrorLog(), front.finder(), wrappers, modifiers,
                                             *typeUtils)),
      peer(*checker) {}

void CheckerFixture::check() { checker->check(front.compiler().getPrograms()); }

void CheckerFixture::checkUnresolved() {
  const auto& programs = front.compiler().getPrograms();
  peer.checkingTypeAnnotations() = true;
  for (const auto& program : programs) {
    for (parser::Type* type : compiler::TypeAnnotationCollector::getAllTopTypes(program.get())) peer.visit(type);
  }
  peer.checkingTypeAnnotations() = false;
  for (const auto& program : programs) peer.visit(program.get());
}

}  // namespace zorv::testing
