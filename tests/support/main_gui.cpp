// GoogleTest main inside a QApplication (offscreen unless the test runs under
// Xvfb), with text at the design's size as in the program.
#include "testsupport.h"
#include "textsize.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::installMessageGuard();
    QApplication app(argc, argv);
    textsize::install(app);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    if (testsupport::guardedFaults() > 0) {
        std::fprintf(stderr, "FAILED: Qt reported %d fault message(s)\n", testsupport::guardedFaults());
        return 1;
    }
    return rc;
}
