include(GoogleTest)
find_package(GTest REQUIRED)

# A private runtime folder for every test: Qt wants one with mode 0700.
set(CORVANE_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${CORVANE_TEST_RUNTIME_DIR}/xdg-runtime ${CORVANE_TEST_RUNTIME_DIR}/xdg-config)
file(CHMOD ${CORVANE_TEST_RUNTIME_DIR}/xdg-runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(CORVANE_TEST_ENVIRONMENT
  QT_QPA_PLATFORM=offscreen
  XDG_RUNTIME_DIR=${CORVANE_TEST_RUNTIME_DIR}/xdg-runtime
  XDG_CONFIG_HOME=${CORVANE_TEST_RUNTIME_DIR}/xdg-config
  LC_ALL=C.UTF-8
  LANG=en_US.UTF-8
  QT_ACCESSIBILITY=0
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

# corvane_add_test(<file.cpp> LIBS ... [GUI] [TIMEOUT s] [LABELS ...])
# One test executable per test file; its cases are discovered and run by ctest.
# GUI tests get a QApplication, the others a QCoreApplication (see tests/support/).
function(corvane_add_test source)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "LIBS;LABELS;EXTRA_SOURCES" ${ARGN})
  get_filename_component(stem ${source} NAME_WE)
  # tests/unit/broker/x_test.cpp -> target test_unit_broker_x_test, cases "unit.broker.*"
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" flat "${rel}")
  string(REPLACE "/" "." dir "${rel}")
  set(target test_${flat}_${stem})
  add_executable(${target} ${source} ${ARG_EXTRA_SOURCES})
  if(ARG_GUI)
    set(main corvane_test_main_gui)
  else()
    set(main corvane_test_main_core)
  endif()
  target_link_libraries(${target} PRIVATE ${main} corvane_warnings ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${dir}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${CORVANE_TEST_ENVIRONMENT}" TIMEOUT ${ARG_TIMEOUT} LABELS "${flat};${ARG_LABELS}")
endfunction()
