# The options dialog and the preset dialog, on Qt's offscreen platform.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
ccu_add_test(dialogs_tests
  SOURCES
    dialogs_qt_app.cpp
    dialogs_form2_test.cpp
    dialogs_projecter_set_test.cpp
  LIBS ccu_dialogs Qt6::Test
  GUI)
