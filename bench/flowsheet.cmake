# The flowsheet page: reading and showing 10,000 visits against a plain QTableWidget given the
# same texts, and against 1,000 visits (the fill must grow linearly).
if(CORVANE_WIDGETS)
  add_executable(flowsheet_bench ${CMAKE_CURRENT_LIST_DIR}/flowsheet_bench.cpp)
  target_link_libraries(flowsheet_bench PRIVATE corvane_warnings corvane_app benchmark::benchmark)
endif()
