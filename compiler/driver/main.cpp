#include <iostream>

#include "compiler/driver/Driver.h"

int main(int argc, char* argv[]) {
  // The sanitizer build destroys everything so that leaks stay visible; the
  // normal program leaves its trees to the ending process.
#ifdef ZORV_TEARDOWN_AT_EXIT
  constexpr auto teardown = zorv::compiler::Teardown::FULL;
#else
  constexpr auto teardown = zorv::compiler::Teardown::LEAVE;
#endif
  return zorv::compiler::runReportingInternalErrors(
      [&] { return zorv::compiler::runCommandLine(argc, argv, teardown); }, std::cerr);
}
