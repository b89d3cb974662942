# The manual pages, made from the programs' --help at build time, list every option that --help
# lists; checked against the programs as they are now built.
if(DEFINED CCU_MAN_DIR)
  foreach(_program ccu-config ccu-cli ccu-sim)
    add_test(NAME man_page_lists_every_option_${_program}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${_program}> -DMAN=${CCU_MAN_DIR}/${_program}.1
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_man_options.cmake)
  endforeach()
endif()
