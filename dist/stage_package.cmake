# Run by CPack on the staged files of every package before it packs them (the variables set
# here reach CPack's DEB generator).
# - The compiler's notes stripped from the programs and libraries, the debug information from
#   static libraries.
# - Each package's dependencies on shared libraries, from dpkg-shlibdeps over its programs and
#   libraries. Our own platform libraries are found in the staged private folders; they need no
#   entry, since vantro and vantro-dev depend on the vantro-cli of the same version.
# - Manual pages and the documents in /usr/share/doc gzipped at their best, without a time stamp,
#   as Debian keeps them.
# - Folders open to every user, whatever the umask of whoever made the package (CMake makes them
#   under it).
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")

find_program(dpkg_shlibdeps dpkg-shlibdeps)
if(NOT dpkg_shlibdeps)
  message(FATAL_ERROR "dpkg-shlibdeps is missing: install dpkg-dev (scripts/deps.sh package)")
endif()
set(private_dirs "")
foreach(component ${CPACK_COMPONENTS_ALL})
  if(IS_DIRECTORY "${staged}/${component}${prefix}/${CPACK_VANTRO_PLUGINDIR}")
    list(APPEND private_dirs "-l${staged}/${component}${prefix}/${CPACK_VANTRO_PLUGINDIR}")
  endif()
endforeach()
# dpkg-shlibdeps wants to run where a debian/control file is.
set(workdir "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(MAKE_DIRECTORY "${workdir}/debian")
file(WRITE "${workdir}/debian/control" "")
foreach(component ${CPACK_COMPONENTS_ALL})
  # Its ELF files and static libraries, told by their first bytes.
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${staged}/${component}/*")
  set(elf_files "")
  set(archives "")
  foreach(f ${files})
    if(NOT IS_SYMLINK "${f}")
      file(READ "${f}" magic LIMIT 8 HEX)
      if(magic MATCHES "^7f454c46")
        list(APPEND elf_files "${f}")
      elseif(magic STREQUAL "213c617263683e0a")  # "!<arch>\n"
        list(APPEND archives "${f}")
      endif()
    endif()
  endforeach()
  # A static library keeps its symbols but not its debug information, as Debian's -dev packages
  # ship them (CPack strips programs and shared libraries only).
  if(archives)
    execute_process(COMMAND strip --strip-debug --remove-section=.comment --remove-section=.note
                            --enable-deterministic-archives ${archives}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "strip of the ${component} package's static libraries failed")
    endif()
  endif()
  if(NOT elf_files)
    continue()
  endif()
  # CPack strips the symbols; the compiler's notes go too, as Debian's own packages drop them.
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${elf_files}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip of the ${component} package's programs and libraries failed")
  endif()
  execute_process(COMMAND ${dpkg_shlibdeps} -O ${private_dirs} ${elf_files}
                  WORKING_DIRECTORY "${workdir}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(failed OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps for the ${component} package failed:\n${errors}")
  endif()
  string(TOUPPER "${component}" upper)
  if(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS)
    set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
  else()
    set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
  endif()
endforeach()

file(GLOB docs "${staged}/*${prefix}/share/man/man*/*.[1-9]" "${staged}/*${prefix}/share/doc/*/changelog"
               "${staged}/*${prefix}/share/doc/*/README.md")
foreach(doc ${docs})
  execute_process(COMMAND gzip -9 -n -f "${doc}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${doc} failed")
  endif()
endforeach()

file(GLOB_RECURSE entries LIST_DIRECTORIES true "${staged}/*")
foreach(entry ${entries})
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
