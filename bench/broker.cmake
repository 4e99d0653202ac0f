# The broker over loopback against raw TCP, and reply decoding against a plain split.
add_executable(broker_bench ${CMAKE_CURRENT_LIST_DIR}/broker_bench.cpp)
target_link_libraries(broker_bench PRIVATE corvane_warnings corvane_broker_core benchmark::benchmark)
