# kestavo_add_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest program with the shared offscreen test main; each test runs under CTest.
function(kestavo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestavo_testmain)
  target_compile_definitions(${name} PRIVATE
    KESTAVO_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
    KESTAVO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()

# kestavo_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(kestavo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestavo_benchsummary)
  target_compile_definitions(${name} PRIVATE
    KESTAVO_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endfunction()
