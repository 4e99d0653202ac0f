# Corvane's start: from process start to the main window shown for a demo patient against a
# local tessel-server, against a bare Qt program that shows a window of the same size, in
# the same run.
if(CORVANE_WIDGETS)
  add_executable(app_bench_bare app_bench_bare.cpp)
  target_link_libraries(app_bench_bare PRIVATE corvane_warnings Qt6::Widgets)

  add_executable(app_bench app_bench.cpp)
  target_link_libraries(app_bench PRIVATE corvane_warnings benchmark::benchmark Qt6::Core)
  target_compile_definitions(app_bench PRIVATE
    TESSEL_SERVER_EXE="$<TARGET_FILE:tessel-server>"
    CORVANE_EXE="$<TARGET_FILE:corvane>"
    BARE_WINDOW_EXE="$<TARGET_FILE:app_bench_bare>")
  add_dependencies(app_bench tessel-server corvane app_bench_bare)
endif()
