# What a Windows build needs on top of the common settings: the cross build's static programs and
# Wine prefix, and MSVC's flags for the UTF-8 sources.
if(NOT WIN32)
  return()
endif()

# Unicode Win32 calls (the W functions) throughout, and no min/max macros from windows.h.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

if(MINGW AND CMAKE_CROSSCOMPILING)
  # Without the MinGW runtime DLLs beside them the programs cannot start (Wine exits with 53).
  # A build with Qt's MinGW kit links them as Qt does; windeployqt copies them beside the program.
  add_link_options(-static)
endif()

if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
  # A private Wine prefix in the build folder: created on the first run (about 3 s), quiet, and
  # nothing of the user's own ~/.wine is touched.
  set(CCU_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CCU_WINEPREFIX} WINEDEBUG=-all
      ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
