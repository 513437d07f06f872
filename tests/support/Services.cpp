/*
 * Classifies the front end's programs into a fresh file-types record, then moves that record,
 * already filled, into the services built over the finder.
 */
#include "support/Services.h"

#include "compiler/diagnostics/ErrorLog.h"

namespace zorv::testing {

std::unique_ptr<compiler::CompilationServices> makeServices(FrontEnd& front) {
  std::unique_ptr<compiler::IFileTypes> fileTypes = compiler::IFileTypes::create({});
  compiler::ErrorLog dropped;
  fileTypes->classify(dropped, front.compiler().getPrograms());
  return std::make_unique<compiler::CompilationServices>(front.finder(), std::move(fileTypes));
}

}  // namespace zorv::testing
