#include <cstdlib>
#include <iostream>

#include "compiler/driver/Driver.h"

#ifdef ZORV_MIMALLOC
#include <mimalloc.h>
#endif

int main(int argc, char* argv[]) {
#ifdef ZORV_MIMALLOC
  // A compile touches its memory once and keeps it to the end: with 2 MiB pages
  // the kernel maps it in a few hundred faults instead of one per 4 KiB, which cost
  // about a third of the run. MIMALLOC_LARGE_OS_PAGES in the environment still decides.
  if (std::getenv("MIMALLOC_LARGE_OS_PAGES") == nullptr) mi_option_enable(mi_option_large_os_pages);
#endif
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
