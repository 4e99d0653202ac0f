# The clinic reports over the generated demo clinic of 2,000 patients, each against a plain
# SQL count over the same rows in the same run (pairs, ratio min/median/max; goal <= 3).
add_executable(report_bench ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
target_link_libraries(report_bench PRIVATE corvane_warnings benchmark::benchmark tessel_server_lib)
target_compile_definitions(report_bench PRIVATE
  TESSEL_DEMO_DATA="${CMAKE_SOURCE_DIR}/server/demo/demo-users.tsv")
