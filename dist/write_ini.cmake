# Writes the default INI to TARGET from TEMPLATE, with SCRIPT_DIR as its script folder, unless
# TARGET exists already. Run by the build as `cmake -P`.
if(NOT EXISTS "${TARGET}")
  set(VANTRO_SCRIPT_DIR "${SCRIPT_DIR}")
  configure_file("${TEMPLATE}" "${TARGET}" @ONLY)
endif()
