# The server's request decoder: any bytes, never a crash, and a consistent verdict.
corvane_add_fuzzer(request fuzz_request.cpp LIBS tessel_server_lib)
