# The program's readers of server result lines, one target choosing the reader by the
# first byte. They are widget-free rules of corvane_app_logic and corvane_encounter_logic.
corvane_add_fuzzer(lines fuzz_lines.cpp LIBS corvane_app_logic corvane_encounter_logic
  NEEDS corvane_app_logic corvane_encounter_logic)
