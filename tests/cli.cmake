# The command-line tool: its command line without a unit, then the program against the simulated unit.
ccu_add_test(cli_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_args_test.cpp LIBS ccu_cli)
# Runs $CCU_BUILD_DIR/ccu-cli, so it is built first.
ccu_add_test(cli_program_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_program_test.cpp LIBS ccu_sim ccu_version util)
add_dependencies(cli_program_tests ccu-cli ccu-sim ccu-config)
