# The main window and the program, on Qt's offscreen platform.
set(_app ${CMAKE_CURRENT_LIST_DIR})
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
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
    ${_app}/app_menu_test.cpp
  LIBS ccu_app util Qt6::Test
  GUI)

# Runs $CCU_BUILD_DIR/ccu-config, so it is built first.
ccu_add_test(app_screenshot_test SOURCES ${_app}/app_screenshot_test.cpp LIBS ccu_app Qt6::Gui util GUI)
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
  set_tests_properties(app_title_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;CCU_BUILD_DIR=${CMAKE_BINARY_DIR};LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/lsan-xcb.supp" TIMEOUT 120
                       RESOURCE_LOCK xvfb)

  # The real boxes and the window's place, on X servers with screens of several sizes. Without a
  # window manager the frame is nil; the place is checked against the screen's free area. One
  # xvfb-run at a time: two started at once may pick the same display number.
  add_executable(app_real_window_test ${_app}/app_qt_app.cpp ${_app}/app_real_window_test.cpp)
  target_link_libraries(app_real_window_test PRIVATE ccu_app util GTest::gtest GTest::gtest_main)
  target_include_directories(app_real_window_test PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  ccu_target_defaults(app_real_window_test)
  set_target_properties(app_real_window_test PROPERTIES AUTOMOC ON)
  set(_xcb_env "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/lsan-xcb.supp")
  # name, screen, scale factor, where the window must go
  foreach(_screen
      "app_real_window_test|1280x1024x24|1|layout|*"
      "app_window_small_screen|800x600x24|1|inside|*WindowOnThisScreen"
      "app_window_scaled_screen|1280x1024x24|2|inside|*WindowOnThisScreen"
      "app_window_tiny_screen|800x600x24|2|scrolled|*WindowOnThisScreen")
    string(REPLACE "|" ";" _s "${_screen}")
    list(GET _s 0 _name)
    list(GET _s 1 _size)
    list(GET _s 2 _scale)
    list(GET _s 3 _place)
    list(GET _s 4 _filter)
    add_test(NAME ${_name} COMMAND ${CCU_XVFB_RUN} -a -s "-screen 0 ${_size}" $<TARGET_FILE:app_real_window_test>
             --gtest_filter=${_filter})
    set_tests_properties(${_name} PROPERTIES
      ENVIRONMENT "${_xcb_env};QT_SCALE_FACTOR=${_scale};CCU_EXPECT_PLACE=${_place}"
      RESOURCE_LOCK xvfb TIMEOUT 120)
  endforeach()
endif()
