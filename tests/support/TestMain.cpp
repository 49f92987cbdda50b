// Test programs run inside a QApplication on the offscreen platform, so widget code can be tested
// without a display.
#include <gtest/gtest.h>
#include <QApplication>

// Sanitizer settings of every test program. Full stacks on allocation let the suppressions tell
// memory that system libraries keep from the moment they load apart from memory our code leaks.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0:suppressions=" REELCAST_LSAN_SUPPRESSIONS;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
