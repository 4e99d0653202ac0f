# One INTERFACE target carries the warning flags and Qt strictness defines for every target.
add_library(corvane_warnings INTERFACE)
target_compile_options(corvane_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wcast-align -Wformat=2 -Wimplicit-fallthrough
  -Wmissing-declarations -Wundef)
if(CORVANE_WERROR)
  target_compile_options(corvane_warnings INTERFACE -Werror)
endif()
target_compile_definitions(corvane_warnings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_FOREACH
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_UP_TO=0x060400)

if(CORVANE_SANITIZE)
  target_compile_options(corvane_warnings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(corvane_warnings INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build puts coverage into every library of the project, not only into the
# harnesses: libFuzzer steers by the edges of the decoders and parsers it feeds, and sees
# none in code built without it. The harnesses add -fsanitize=fuzzer (the runtime) on top.
if(CORVANE_FUZZ)
  target_compile_options(corvane_warnings INTERFACE -fsanitize=fuzzer-no-link)
endif()

# corvane_library(NAME <target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of the project with the warning set and its folder as include root.
function(corvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE corvane_warnings ${ARG_PRIVATE_LIBS})
endfunction()
