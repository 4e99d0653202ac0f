# The caret-line controls: filling a list and one completion keystroke, each against the
# plain Qt equivalent measured in the same run.
if(CORVANE_WIDGETS)
  add_executable(controls_bench ${CMAKE_CURRENT_LIST_DIR}/controls_bench.cpp)
  target_link_libraries(controls_bench PRIVATE corvane_warnings corvane_controls benchmark::benchmark)
  # Painting the INR chart with 1,000 points against 10, interleaved.
  add_executable(chart_bench ${CMAKE_CURRENT_LIST_DIR}/chart_bench.cpp)
  target_link_libraries(chart_bench PRIVATE corvane_warnings corvane_controls benchmark::benchmark)
endif()
