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
