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
  # Under a fixed address layout (setarch -R): as scripts/wine-layout.sh says, Wine otherwise fails
  # to start about one program in 5000, and ctest starts one for every test.
  set(CCU_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  find_program(CCU_SETARCH setarch)
  set(_fixed_layout)
  if(CCU_SETARCH)
    execute_process(COMMAND ${CCU_SETARCH} -R true RESULT_VARIABLE _setarch_result OUTPUT_QUIET ERROR_QUIET)
    if(_setarch_result EQUAL 0)
      set(_fixed_layout ${CCU_SETARCH} -R)
    endif()
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CCU_WINEPREFIX} WINEDEBUG=-all
      ${_fixed_layout} ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# The resources a Windows program carries (packaging/windows/): the icon, the version details in
# English and Chinese from the project's version, and the application manifest.
#   ccu_windows_resources(TARGET "English description" "中文说明")
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE CCU_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
function(ccu_windows_resources target description_en description_zh)
  set(CCU_RC_NAME ${target})
  set(CCU_RC_DESCRIPTION_EN "${description_en}")
  set(CCU_RC_DESCRIPTION_ZH "${description_zh}")
  set(CCU_RC_COPYRIGHT "${CCU_COPYRIGHT}")
  string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" CCU_RC_COMPANY "${CCU_COPYRIGHT}")
  set(CCU_RC_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(CCU_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(CCU_RC_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/ccu-config.ico)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(CCU_RC_MANIFEST ${out}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/app.manifest.in ${out}.manifest @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/resources.rc.in ${out}.rc @ONLY)
  # A target of its own: the program's C++ warning flags mean nothing to the resource compiler.
  add_library(${target}_resources OBJECT ${out}.rc)
  # The resource compiler reads the icon and the manifest itself: a change to either rebuilds.
  set_source_files_properties(${out}.rc PROPERTIES OBJECT_DEPENDS "${CCU_RC_ICON};${out}.manifest")
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_resources>)
  if(MSVC)
    # MSVC's linker would embed a manifest of its own under the same resource id.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
