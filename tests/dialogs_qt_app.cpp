/*
 * Registers the Qt environment during static initialization, before tests run.
 */
#include "support/dialogs_qt_app.h"

namespace {
// GoogleTest owns the environment; never delete it.
[[maybe_unused]] auto* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new ccu::test::QtApplicationEnvironment("dialogs_tests", true));
}  // namespace
