#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// psqlODBC itself leaks a few hundred bytes on every failed {call} with parameters (seen with plain
// QODBC as well); keep LeakSanitizer from blaming the tests for it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:psqlodbcw.so\n";
}
