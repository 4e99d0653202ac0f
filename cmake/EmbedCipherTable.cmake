# corvane_cipher_table_header(<out header> <namespace>): the rows of broker/cipher-table.txt
# as a C++ array, so that the program and the server carry the same table as data.
# The text is handled as one string, never as a CMake list: rows contain ";" and "[".
function(corvane_cipher_table_header out ns)
  set(table ${CMAKE_SOURCE_DIR}/broker/cipher-table.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(READ ${table} text)
  string(STRIP "${text}" text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "?" "\\?" text "${text}")
  string(REPLACE "\n" "\",\n    \"" text "${text}")
  file(WRITE ${out}.tmp "// Generated from broker/cipher-table.txt; do not edit.\n#pragma once\n\nnamespace ${ns} {\ninline constexpr const char *kCipherTableRows[] = {\n    \"${text}\",\n};\n} // namespace ${ns}\n")
  file(COPY_FILE ${out}.tmp ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.tmp)
endfunction()
