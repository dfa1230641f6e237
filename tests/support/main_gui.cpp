// GoogleTest main inside a QApplication (offscreen unless the test runs under Xvfb).
#include "testsupport.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::installMessageGuard();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    if (testsupport::guardedFaults() > 0) {
        std::fprintf(stderr, "FAILED: Qt reported %d fault message(s)\n", testsupport::guardedFaults());
        return 1;
    }
    return rc;
}
