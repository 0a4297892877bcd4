# Writes the dynamic list of the names a shared library defines for others (functions and data,
# not the linker's own markers), for a program that carries the same code and must export it.
#   cmake -DNM=nm -DLIBRARY=libx.so -DOUTPUT=x.dynamic-list -P dynamic_list.cmake
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(list "{\n")
foreach(line ${lines})
  if(line MATCHES "^([^ ]+) [TDBR] ")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
      string(APPEND list "  ${name};\n")
    endif()
  endif()
endforeach()
string(APPEND list "};\n")
file(WRITE ${OUTPUT}.new "${list}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
