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
