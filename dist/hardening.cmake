# Hardened programs and plug-ins, as Debian builds its own packages: the flags dpkg-buildflags
# gives with every hardening feature on (fortify, stack protector, format checks, full RELRO,
# bind now; PIE is the compiler's default on Debian). They are asked of dpkg-buildflags where it
# is installed, so a newer Debian's stronger set comes with it; without it, Debian 12's set.
# Only the hardening flags are taken: optimisation and debug information are the build type's.
# Not in sanitizer or fuzz builds, whose checks the fortified calls would hide.
option(VANTRO_HARDEN "Build with Debian's hardening flags" ON)
set(VANTRO_HARDENED OFF)
if(VANTRO_HARDEN AND NOT VANTRO_SANITIZE AND NOT VANTRO_FUZZ)
  set(VANTRO_HARDENED ON)
  set(hardening_compile -Wdate-time -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(hardening_link -Wl,-z,relro -Wl,-z,now)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    set(hardening_compile "")
    set(hardening_link "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                              ${DPKG_BUILDFLAGS} --get ${kind}
                      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags INCLUDE REGEX "^(-D_FORTIFY_SOURCE=|-fstack-|-fcf-protection|-Wformat|-Werror=format|-Wdate-time|-Wl,-z,)")
      if(kind STREQUAL "LDFLAGS")
        list(APPEND hardening_link ${flags})
      else()
        list(APPEND hardening_compile ${flags})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES hardening_compile)
  endif()
  # The C library fortifies only optimised code and warns otherwise, which -Werror would make an
  # error in a Debug build.
  foreach(flag ${hardening_compile})
    if(flag MATCHES "^-D_FORTIFY_SOURCE=")
      add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(${hardening_link})
  message(STATUS "Hardening: ${hardening_compile} ${hardening_link}")
endif()
