// main() of the test programs (test_status.h: every case skipped is not a
// pass). The panel's test programs have their own (panel_test_main.cpp).
#include "test_status.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return TestProgramStatus(RUN_ALL_TESTS());
}
