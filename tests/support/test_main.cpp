// The test programs' entry point.
//
// GoogleTest starts a thread of its own for each thread that first keeps a
// value of its per-thread kind (a SCOPED_TRACE, a failure), to clean up
// after that thread. Under Wine, a process that ends while such a thread is
// still starting dies of a segmentation fault, after its tests have passed
// (seen with the shortest tests, a millisecond long, under load). So the
// thread is started before any test runs, and given a moment to start;
// listing the tests starts none.
#include <gtest/gtest.h>

#include <windows.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!testing::GTEST_FLAG(list_tests)) {
        {
            SCOPED_TRACE("starts GoogleTest's thread for this one");
        }
        Sleep(100);
    }
    return RUN_ALL_TESTS();
}
