# The simulated control unit: the unit itself, the server on a real pseudo-terminal, the program.
ccu_add_test(sim_unit_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_unit_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sim_line_device_test.cpp
  LIBS ccu_sim)
if(NOT WIN32)
  ccu_add_test(sim_pty_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_pty_test.cpp LIBS ccu_sim)
  # Runs $CCU_BUILD_DIR/ccu-sim, so it is built first.
  ccu_add_test(sim_program_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_program_test.cpp)
  add_dependencies(sim_program_tests ccu-sim)
endif()
