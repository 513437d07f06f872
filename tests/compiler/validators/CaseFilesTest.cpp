// The validators' case files (cases/*.zorv), run through the built zorvc; the
// form of their "// expect:" lines is described in support/CaseFiles.h.

#include <gtest/gtest.h>

#include "support/CaseFiles.h"

TEST(ValidatorCases, EveryCaseFilePrintsItsExpectedDiagnostics) {
  zorv::testing::checkCaseFolder(std::filesystem::path(ZORV_TEST_DATA_DIR) / "cases");
}
