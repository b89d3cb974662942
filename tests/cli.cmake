# The command-line tool: its command line without a unit, then the program against the simulated unit.
ccu_add_test(cli_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_args_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_manifest_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_texts_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_units_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_runner_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_rerun_test.cpp LIBS ccu_cli)
# Runs $CCU_BUILD_DIR/ccu-cli, so it is built first.
ccu_add_test(cli_program_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_program_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_batch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_causes_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_presets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_manifest_run_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_rerun_run_test.cpp
  LIBS ccu_cli ccu_sim ccu_version util Qt6::Core)
add_dependencies(cli_program_tests ccu-cli ccu-sim ccu-config)
# The Ansible module (contrib/ansible) through ansible-playbook against simulated units; skipped
# where ansible-core is not installed (scripts/bootstrap.sh installs it).
add_test(NAME ansible_module_test COMMAND ${PROJECT_SOURCE_DIR}/contrib/ansible/tests/run.sh ${CMAKE_BINARY_DIR})
set_tests_properties(ansible_module_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
