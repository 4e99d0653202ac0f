# Writes the version block source (see CorvaneVersion.cmake); run with cmake -P.
string(TIMESTAMP build_time "%Y-%m-%dT%H:%M:%SZ" UTC)
set(sfi "\\\\StringFileInfo\\\\${TRANSLATION}\\\\")
set(entries
  "\\\\VarFileInfo\\\\Translation" "${TRANSLATION}"
  "${sfi}CompanyName" "${COMPANY_NAME}"
  "${sfi}FileVersion" "${FILE_VERSION}"
  "${sfi}InternalName" "${INTERNAL_NAME}"
  "${sfi}LegalCopyright" "${LEGAL_COPYRIGHT}"
  "${sfi}OriginalFilename" "${ORIGINAL_FILENAME}"
  "${sfi}ProductName" "${PRODUCT_NAME}"
  "${sfi}Comments" "${COMMENTS}"
  "\\\\BuildTime" "${build_time}")
set(body "")
foreach(item IN LISTS entries)
  string(REPLACE "\"" "\\\"" item "${item}")
  string(APPEND body "    \"${item}\\0\"\n")
endforeach()
set(text "// Generated at build time; do not edit.\n")
string(APPEND text "extern const char corvaneVersionBlock[];\n")
string(APPEND text "__attribute__((section(\".cvnver\"), used)) const char corvaneVersionBlock[] =\n")
string(APPEND text "${body}    \"\\0\";\n")
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
