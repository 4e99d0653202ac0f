# tessel-server under load: "ZRQ IM HERE" calls per second from 16 concurrent clients
# against an echo server of the same message sizes in the same run, and the server's
# memory per idle connection.
find_package(Threads REQUIRED)
add_executable(server_bench server_bench.cpp)
target_link_libraries(server_bench PRIVATE corvane_warnings benchmark::benchmark tessel_server_lib Threads::Threads)
target_compile_definitions(server_bench PRIVATE
  TESSEL_SERVER_EXE="$<TARGET_FILE:tessel-server>"
  TESSEL_DEMO_DATA="${CMAKE_SOURCE_DIR}/server/demo/demo-users.tsv")
# "QXKT1 ACDATA" needs the demo clinic and records, which lie beside the users' file.
add_dependencies(server_bench tessel-server)
