// GoogleTest main inside a QCoreApplication, so queued and blocking-queued
// connections to the main thread work in tests.
#include "testsupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::installMessageGuard();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    if (testsupport::guardedFaults() > 0) {
        std::fprintf(stderr, "FAILED: Qt reported %d fault message(s)\n", testsupport::guardedFaults());
        return 1;
    }
    return rc;
}
