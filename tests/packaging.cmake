# The manual pages, made from the programs' --help at build time, list every option that --help
# lists; checked against the programs as they are now built.
if(DEFINED CCU_MAN_DIR)
  foreach(_program ccu-config ccu-cli ccu-sim)
    add_test(NAME man_page_lists_every_option_${_program}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${_program}> -DMAN=${CCU_MAN_DIR}/${_program}.1
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_man_options.cmake)
  endforeach()
endif()

# One name for each thing in the English texts of the windows, the boxes and ccu-cli
# (translations/glossary.tsv).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  file(GLOB _cli_sources ${PROJECT_SOURCE_DIR}/cli/*.cpp)
  set(_sources ${PROJECT_SOURCE_DIR}/ops/notices.cpp ${PROJECT_SOURCE_DIR}/ops/notice_details.cpp ${_cli_sources})
  list(TRANSFORM _sources PREPEND "--source=")
  add_test(NAME glossary_terms
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_glossary.py
                   ${PROJECT_SOURCE_DIR}/translations/glossary.tsv ${PROJECT_SOURCE_DIR}/translations/ccu_en.ts
                   ${_sources} "--program=$<TARGET_FILE:ccu-cli> --lang en --help"
                   "--program=$<TARGET_FILE:ccu-config> --help" "--program=$<TARGET_FILE:ccu-sim> --help")
endif()

# --help in one language: under --lang zh on an English system, no English prose.
if(Python3_Interpreter_FOUND)
  foreach(_program ccu-cli ccu-config)
    add_test(NAME help_in_one_language_${_program}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_help_language.py
                     $<TARGET_FILE:${_program}>)
  endforeach()
endif()
