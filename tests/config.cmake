# Configuration files: the INI accessor, Config.ini, code-set files and the preset library.
ccu_add_test(config_ini_file_test SOURCES config_ini_file_test.cpp LIBS ccu_config)
ccu_add_test(config_main_settings_test SOURCES config_main_settings_test.cpp LIBS ccu_config)
ccu_add_test(config_preset_library_test SOURCES config_preset_library_test.cpp LIBS ccu_config)
ccu_add_test(config_app_paths_test SOURCES config_app_paths_test.cpp LIBS ccu_config)
ccu_add_test(config_sample_library_test SOURCES config_sample_library_test.cpp LIBS ccu_config)
target_compile_definitions(config_sample_library_test PRIVATE CCU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ccu_add_test(config_backup_store_test SOURCES config_backup_store_test.cpp LIBS ccu_config)
ccu_add_test(config_file_lock_test SOURCES config_file_lock_test.cpp LIBS ccu_config)
