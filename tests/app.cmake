# The main window and the program, on Qt's offscreen platform.
set(_app ${CMAKE_CURRENT_LIST_DIR})
ccu_add_test(app_tests
  SOURCES
    ${_app}/app_qt_app.cpp
    ${_app}/app_layout_test.cpp
    ${_app}/app_startup_test.cpp
    ${_app}/app_port_test.cpp
    ${_app}/app_files_test.cpp
    ${_app}/app_boxes_test.cpp
    ${_app}/app_widgets_test.cpp
    ${_app}/app_memory_window_test.cpp
  LIBS ccu_app util
  GUI)

# Runs $CCU_BUILD_DIR/ccu-config, so it is built first.
ccu_add_test(app_screenshot_test SOURCES ${_app}/app_screenshot_test.cpp LIBS Qt6::Gui util GUI)
add_dependencies(app_screenshot_test ccu-config)
