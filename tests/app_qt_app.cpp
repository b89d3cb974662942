// The one QApplication of the main-window tests, created before the first test.
#include "support/qt_application.h"

namespace {
[[maybe_unused]] auto* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new ccu::test::QtApplicationEnvironment("app_tests", false));
}  // namespace
