// test_status.h - the exit status of a test program. A program whose every
// case was skipped (no namespace of its own, the soak's length not set) did
// not test anything: it ends with TEST_STATUS_ALL_SKIPPED, which CTest
// reports as skipped (tavolin_add_test sets it as the skip return code). A
// program where some cases ran passes as before; its skipped cases are in
// its output ("[  SKIPPED ]"), which scripts/ctest-skipped.sh lists. A
// failure always stays a failure.
#ifndef TAVOLIN_TEST_STATUS_H
#define TAVOLIN_TEST_STATUS_H

#include <gtest/gtest.h>

#define TEST_STATUS_ALL_SKIPPED 77

// What main() returns, given what RUN_ALL_TESTS() returned.
inline int TestProgramStatus(int result)
{
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (result == 0 && run.failed_test_count() == 0 && run.successful_test_count() == 0
        && run.skipped_test_count() > 0)
        return TEST_STATUS_ALL_SKIPPED;
    return result;
}

#endif  // TAVOLIN_TEST_STATUS_H
