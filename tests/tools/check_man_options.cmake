# Fails when an option that PROGRAM --help lists (and, for a program with commands, a command of its
# usage lines) is missing from its manual page MAN. The options are read from --help now, so an
# option added later is checked as well.
#   cmake -DPROGRAM=... -DMAN=... -P check_man_options.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=offscreen "${PROGRAM}" --help
  OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
if(NOT EXISTS "${MAN}")
  message(FATAL_ERROR "no manual page ${MAN}")
endif()
# Brackets would hold a list's items together, semicolons split them.
string(REGEX REPLACE "[][;]" " " help "${help}")
file(READ "${MAN}" man)
# The page as text: roff's escaped hyphens and font changes out.
string(REPLACE "\\-" "-" man "${man}")
string(REGEX REPLACE "\\\\f[BIRP]" "" man "${man}")
string(REGEX REPLACE "\\\\\\(em|\\\\&" "" man "${man}")

get_filename_component(name "${PROGRAM}" NAME)
set(missing "")
set(checked 0)
string(REGEX MATCHALL "(^|[^a-zA-Z0-9-])--[a-z][a-z0-9-]*" found "${help}")
foreach(entry IN LISTS found)
  string(REGEX MATCH "--[a-z0-9-]+" option "${entry}")
  list(FIND seen "${option}" known)
  if(NOT known EQUAL -1)
    continue()
  endif()
  list(APPEND seen "${option}")
  math(EXPR checked "${checked} + 1")
  if(NOT man MATCHES "(^|[^a-zA-Z0-9-])${option}([^a-zA-Z0-9-]|$)")
    list(APPEND missing "${option}")
  endif()
endforeach()
# Commands: the word after the program's name (and its port choice) on each usage line.
string(REGEX MATCHALL "\n  ${name} (\\([^)\n]*\\) )?[a-z]+" usages "${help}")
foreach(usage IN LISTS usages)
  string(REGEX REPLACE ".* ([a-z]+)$" "\\1" command "${usage}")
  math(EXPR checked "${checked} + 1")
  if(NOT man MATCHES "\n(\\.[A-Z]+ )?${command}( |\n)")
    list(APPEND missing "command ${command}")
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no option found in ${name} --help")
endif()
if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  message(FATAL_ERROR "${name}: its manual page lacks ${missing}")
endif()
message(STATUS "${name}: ${checked} options and commands, all in ${MAN}")
