# Configuration files: the INI accessor, Config.ini, code-set files and the preset library.
ccu_add_test(config_ini_file_test SOURCES config_ini_file_test.cpp LIBS ccu_config)
ccu_add_test(config_main_settings_test SOURCES config_main_settings_test.cpp LIBS ccu_config)
ccu_add_test(config_preset_library_test SOURCES config_preset_library_test.cpp LIBS ccu_config)
ccu_add_test(config_app_paths_test SOURCES config_app_paths_test.cpp LIBS ccu_config)
ccu_add_test(config_sample_library_test SOURCES config_sample_library_test.cpp LIBS ccu_config)
target_compile_definitions(config_sample_library_test PRIVATE CCU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# Every byte, link and source of the sample library against the table of codes seen in the makers'
# documents (tests/data/projector-codes.md).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME sample_library_matches_its_sources
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_sample_library.py
                   ${CMAKE_CURRENT_SOURCE_DIR}/data/projector-codes.md ${PROJECT_SOURCE_DIR}/Prj232Code)
endif()
ccu_add_test(config_backup_store_test SOURCES config_backup_store_test.cpp LIBS ccu_config)
ccu_add_test(config_file_lock_test SOURCES config_file_lock_test.cpp LIBS ccu_config)
ccu_add_test(config_file_failure_test SOURCES config_file_failure_test.cpp LIBS ccu_config)
ccu_add_test(config_in_place_test SOURCES config_in_place_test.cpp LIBS ccu_config)
ccu_add_test(config_language_test SOURCES config_language_test.cpp LIBS ccu_config)
ccu_add_test(config_file_names_test SOURCES config_file_names_test.cpp LIBS ccu_config)

# Saves killed at random moments, each followed by the next start's check. A 15 MB file makes each
# save long enough that the kill often lands inside one.
add_executable(ccu-save-kill tools/ccu_save_kill.cpp)
target_link_libraries(ccu-save-kill PRIVATE ccu_config)
target_include_directories(ccu-save-kill PRIVATE ${PROJECT_SOURCE_DIR})
ccu_target_defaults(ccu-save-kill)
foreach(_mode save export)
  add_test(NAME config_kill_during_${_mode}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/kill_during_save.sh ${_mode} 8 15000000
                   ${CMAKE_CURRENT_BINARY_DIR}/kill-${_mode} $<TARGET_FILE:ccu-save-kill> ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(config_kill_during_${_mode} PROPERTIES TIMEOUT 300)
endforeach()
if(WIN32)
  target_link_libraries(ccu-save-kill PRIVATE shell32)
endif()
