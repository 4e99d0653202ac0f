# The broker's reply decoding, fed server bytes in arbitrary pieces.
corvane_add_fuzzer(reply fuzz_reply.cpp LIBS corvane_broker_core)
