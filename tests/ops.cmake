# Controller operations: code text, option block, memory image, and the controller over the real link.
ccu_add_test(ops_tests
  SOURCES
    ops_code_text_test.cpp
    ops_option_block_test.cpp
    ops_mcu_image_test.cpp
    ops_transfer_test.cpp
    ops_memory_test.cpp
    ops_tick_test.cpp
    ops_session_test.cpp
    ops_file_values_test.cpp
    ops_verify_test.cpp
    ops_traffic_log_test.cpp
    ops_notice_details_test.cpp
    ops_notices_test.cpp
    ops_cause_test.cpp
  LIBS ccu_ops ccu_sim)
target_compile_definitions(ops_tests PRIVATE CCU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
