#include <iostream>

#include "compiler/driver/Driver.h"

int main(int argc, char* argv[]) {
  return zorv::compiler::runReportingInternalErrors(
      [&] { return zorv::compiler::runCommandLine(argc, argv); }, std::cerr);
}
