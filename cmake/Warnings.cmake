# One place for the warning set and the sanitizer switch, used by every target.
function(ccu_target_defaults target)
  if(MSVC)
    # The sources are UTF-8 and hold Chinese texts: without /utf-8 MSVC reads them in the machine's
    # code page and the literals come out garbled (or fail to compile under 936).
    target_compile_options(${target} PRIVATE /utf-8 /W4 /permissive- /Zc:__cplusplus)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  endif()
  if(CCU_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  elseif(NOT WIN32 AND NOT MSVC)
    # Debian's hardening for the packaged programs: checked string and memory calls (where the
    # build optimises), the stack protector, and symbols bound at start-up, read-only after.
    target_compile_options(${target} PRIVATE -fstack-protector-strong
                           $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
  endif()
endfunction()

# Each library exports only its own folder, through a folder of its own in the build tree that
# holds just a link to it: an include that runs against the layers (config reaching into ops, a
# window header in the core) finds no file and fails to compile.
function(ccu_public_folder target folder)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  if(NOT EXISTS "${root}/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC COPY_ON_ERROR)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# As ccu_public_folder, for a library that shares its folder with another: only the headers listed
# (relative to the folder, "qt/port_device.h") are exported, each through a link of its own. The
# dialogs so reach no main-window header, and the core no Qt backend.
function(ccu_public_headers target folder)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  # A build folder made when the whole folder was exported holds a link to all of it.
  if(IS_SYMLINK "${root}/${folder}")
    file(REMOVE "${root}/${folder}")
  endif()
  foreach(header IN LISTS ARGN)
    set(link "${root}/${folder}/${header}")
    if(NOT EXISTS "${link}")
      get_filename_component(dir "${link}" DIRECTORY)
      file(MAKE_DIRECTORY "${dir}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}/${header}" "${link}" SYMBOLIC COPY_ON_ERROR)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
