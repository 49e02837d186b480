# kestavo_add_test(<name> SOURCES <files...> LIBS <targets...> [DEFINITIONS <defs...>] [TIMEOUT <s>])
# A GoogleTest program with the shared offscreen test main; each test runs under CTest, given
# TIMEOUT seconds (120 unless said).
function(kestavo_add_test name)
  if(KESTAVO_FUZZ)
    return()  # the fuzzing build makes only the fuzzers
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestavo_testmain)
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS}
    KESTAVO_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
    KESTAVO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # A value-parameterised test is named by its parameter's name alone: CTest keeps what each test
  # cost under its name up to the first space, and a name that went on with the parameter's bytes
  # was never found again, so the longest of them started last.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# kestavo_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
# A benchmark program, run by `make bench`. Every one also runs once under CTest in its short mode
# (KESTAVO_BENCH_SHORT=1: each benchmark measured once, briefly), so that a benchmark that no
# longer works fails `make test`; its figures are not judged there.
function(kestavo_add_benchmark name)
  if(KESTAVO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestavo_benchsummary)
  target_compile_definitions(${name} PRIVATE
    KESTAVO_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
  add_test(NAME bench_${name}_short COMMAND ${name})
  set_tests_properties(bench_${name}_short PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTAVO_BENCH_SHORT=1" TIMEOUT 300 LABELS bench)
endfunction()

# kestavo_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> CORPUS <folder> MAX_LEN <bytes>)
# A libFuzzer target for a reader of outside input. With KESTAVO_FUZZ (a clang build with the
# address and undefined-behaviour sanitizers) it is a fuzzer program; in every build its inputs
# in CORPUS (seeds and every crasher found) are replayed through the same entry point as a test.
# MAX_LEN is the longest input scripts/run-fuzzers lets the fuzzer make (libFuzzer's -max_len):
# beyond the largest input the reader takes, so that its size and count limits are reached.
function(kestavo_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_MAX_LEN MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "kestavo_add_fuzzer(${name}): MAX_LEN <bytes> is needed")
  endif()
  if(KESTAVO_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name}_replay ${ARG_SOURCES})
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS} kestavo_fuzzreplay)
    add_test(NAME ${name}_corpus COMMAND ${name}_replay ${ARG_CORPUS})
    set_tests_properties(${name}_corpus PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  endif()
endfunction()
