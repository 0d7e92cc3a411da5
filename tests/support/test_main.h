#pragma once

#include <QtTest>

#include <functional>

// Test executables hold every test class of a subsystem; each class registers itself
// under the stem of its source file, and the executable runs the one named by its first
// argument (ctest names it), passing the remaining arguments to Qt Test.
//   FREIGHT_TEST_MAIN(DataSetTest)   // in test_dataset.cpp, run as: platform_tests test_dataset
namespace TestRegistry {
using Runner = std::function<int(int argc, char **argv)>;
bool add(const char *sourceFile, Runner run);
} // namespace TestRegistry

#define FREIGHT_TEST_MAIN(TestObject)                                                                              \
    static const bool freightTestRegistered = TestRegistry::add(__FILE__, [](int argc, char **argv) {             \
        TestObject test;                                                                                           \
        return QTest::qExec(&test, argc, argv);                                                                    \
    });
