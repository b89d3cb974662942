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
    ${_app}/app_monitor_test.cpp
    ${_app}/app_language_test.cpp
  LIBS ccu_app util
  GUI)

# Runs $CCU_BUILD_DIR/ccu-config, so it is built first.
ccu_add_test(app_screenshot_test SOURCES ${_app}/app_screenshot_test.cpp LIBS Qt6::Gui util GUI)
add_dependencies(app_screenshot_test ccu-config)

# The title the window manager sees: on the xcb platform, inside a private X server.
find_program(CCU_XVFB_RUN xvfb-run)
if(CCU_XVFB_RUN)
  add_executable(app_title_test ${_app}/app_qt_app.cpp ${_app}/app_title_test.cpp)
  target_link_libraries(app_title_test PRIVATE ccu_app util xcb GTest::gtest GTest::gtest_main)
  target_include_directories(app_title_test PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  ccu_target_defaults(app_title_test)
  set_target_properties(app_title_test PROPERTIES AUTOMOC ON)
  add_test(NAME app_title_test COMMAND ${CCU_XVFB_RUN} -a $<TARGET_FILE:app_title_test>)
  set_tests_properties(app_title_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;CCU_BUILD_DIR=${CMAKE_BINARY_DIR};LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/lsan-xcb.supp" TIMEOUT 120)
endif()
