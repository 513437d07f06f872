// The type checker's case files (cases/*.zorv), run through the built zorvc; the
// form of their "// expect:" lines is described in support/CaseFiles.h.

#include <gtest/gtest.h>

#include "support/CaseFiles.h"

TEST(TypeCheckCases, EveryCaseFilePrintsItsExpectedDiagnostics) {
  zorv::testing::checkCaseFolder(std::filesystem::path(ZORV_TEST_DATA_DIR) / "cases");
}
