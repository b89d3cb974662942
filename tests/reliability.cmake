# Reliability: faults on the line and pulled cables end to end over a pty against the simulated
# unit; crashes, full disks and bad files against the real program; the soak in a short form.
set(_rel ${CMAKE_CURRENT_LIST_DIR})

ccu_add_test(reliability_line_tests
  SOURCES ${_rel}/reliability_line_test.cpp ${_rel}/reliability_cable_test.cpp
  LIBS ccu_ops ccu_link_qt ccu_sim ccu_faulty_line)

# The tool's link and operations without the window, for the tests that kill it or take its disk.
add_executable(ccu-drive ${_rel}/tools/ccu_drive.cpp)
target_link_libraries(ccu-drive PRIVATE ccu_ops ccu_link_qt)
target_include_directories(ccu-drive PRIVATE ${PROJECT_SOURCE_DIR})
ccu_target_defaults(ccu-drive)

ccu_add_test(reliability_crash_tests
  SOURCES ${_rel}/reliability_crash_test.cpp
  LIBS ccu_ops ccu_link_qt ccu_sim ccu_faulty_line)
add_dependencies(reliability_crash_tests ccu-drive ccu-config ccu-sim)

# Two ccu-drive programs on one folder.
ccu_add_test(reliability_two_programs_tests
  SOURCES ${_rel}/reliability_two_programs_test.cpp
  LIBS ccu_ops ccu_link_qt ccu_sim)
add_dependencies(reliability_two_programs_tests ccu-drive)

# Runs copies of $CCU_BUILD_DIR/ccu-drive and ccu-config.
ccu_add_test(reliability_disk_tests
  SOURCES ${_rel}/reliability_disk_test.cpp
  LIBS ccu_ops ccu_link_qt ccu_sim ccu_faulty_line)
add_dependencies(reliability_disk_tests ccu-drive ccu-config)

# Runs a copy of $CCU_BUILD_DIR/ccu-config on each bad Config.ini.
ccu_add_test(reliability_bad_files_tests
  SOURCES ${_rel}/reliability_bad_files_test.cpp
  LIBS ccu_config)
add_dependencies(reliability_bad_files_tests ccu-config)

# The soak: ccu-soak runs 1000 reads and downloads on demand; ctest runs a short form.
add_executable(ccu-soak ${_rel}/tools/ccu_soak.cpp)
target_link_libraries(ccu-soak PRIVATE ccu_ops ccu_link_qt ccu_sim)
target_include_directories(ccu-soak PRIVATE ${PROJECT_SOURCE_DIR})
ccu_target_defaults(ccu-soak)
add_test(NAME reliability_soak_short COMMAND ccu-soak --cycles 20 --warmup 5 --max-growth-kb 2048)
set_tests_properties(reliability_soak_short PROPERTIES TIMEOUT 300)
