# The lexicon: a two-word search on tessel-server against "QXWU HASKEY" on the same
# connection (the cost of the search itself), and the lookup's tree filled with 500
# results against 50.
add_executable(lexicon_bench ${CMAKE_CURRENT_LIST_DIR}/lexicon_bench.cpp)
target_link_libraries(lexicon_bench PRIVATE corvane_warnings benchmark::benchmark
  tessel_server_lib)
target_compile_definitions(lexicon_bench PRIVATE
  TESSEL_SERVER_EXE="$<TARGET_FILE:tessel-server>"
  TESSEL_DEMO_DATA="${CMAKE_SOURCE_DIR}/server/demo/demo-users.tsv")
add_dependencies(lexicon_bench tessel-server)
if(CORVANE_WIDGETS)
  add_executable(lookup_bench ${CMAKE_CURRENT_LIST_DIR}/lookup_bench.cpp)
  target_link_libraries(lookup_bench PRIVATE corvane_warnings corvane_encounter
    benchmark::benchmark)
endif()
