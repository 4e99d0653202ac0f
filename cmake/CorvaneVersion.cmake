# The version block of an executable: the values an About box shows, written into a
# section of its own (".cvnver") so that the file itself can be read back later, like a
# version resource. Layout of the section: pairs of NUL-terminated key and value texts,
# ended by an empty key. Keys follow the resource paths:
#   \VarFileInfo\Translation            -> language and code page, 8 hex digits
#   \StringFileInfo\<lang><cp>\<Name>   -> the named value
#   \BuildTime                          -> the time the executable was built (ISO 8601, UTC)
set(CORVANE_COMPANY_NAME "Corvane developers")
set(CORVANE_LEGAL_COPYRIGHT "Copyright (c) 2026 Corvane developers")
set(CORVANE_TRANSLATION "040904E4")
set(CORVANE_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WriteVersionBlock.cmake)

# corvane_version_block(<target> PRODUCT_NAME ... INTERNAL_NAME ... DESCRIPTION ... COMMENTS ...)
function(corvane_version_block target)
  cmake_parse_arguments(ARG "" "PRODUCT_NAME;INTERNAL_NAME;COMMENTS" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.always)
  # The custom command names a file it never writes, so the block (and its build time)
  # is written again on every build.
  add_custom_command(
    OUTPUT ${out} ${stamp}
    COMMAND ${CMAKE_COMMAND}
      -DOUT=${out}
      "-DCOMPANY_NAME=${CORVANE_COMPANY_NAME}"
      "-DFILE_VERSION=${PROJECT_VERSION}.0"
      "-DINTERNAL_NAME=${ARG_INTERNAL_NAME}"
      "-DLEGAL_COPYRIGHT=${CORVANE_LEGAL_COPYRIGHT}"
      "-DORIGINAL_FILENAME=$<TARGET_FILE_NAME:${target}>"
      "-DPRODUCT_NAME=${ARG_PRODUCT_NAME}"
      "-DCOMMENTS=${ARG_COMMENTS}"
      "-DTRANSLATION=${CORVANE_TRANSLATION}"
      -P ${CORVANE_VERSION_SCRIPT}
    VERBATIM)
  set_source_files_properties(${out} PROPERTIES SKIP_AUTOMOC ON GENERATED ON)
  target_sources(${target} PRIVATE ${out})
endfunction()
