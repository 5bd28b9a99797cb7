# Warnings for the project's own targets: call mirvo_warnings(target).
function(mirvo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
    -Wimplicit-fallthrough)
  if(MIRVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library of the project: mirvo_library(name SOURCES ... DEPS ...)
function(mirvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(mirvo_${name} STATIC ${ARG_SOURCES})
  target_include_directories(mirvo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(mirvo_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  mirvo_warnings(mirvo_${name})
endfunction()

# A test executable registered with CTest: mirvo_test(name SOURCES ... DEPS ...)
function(mirvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # The shared test helpers (tests/support/) are included as "support/…".
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    MIRVO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    MIRVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  mirvo_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "MIRVO_PASSPHRASE=")
endfunction()

# Registers the test executable `name` (its tests matching FILTER, a gtest filter) once more as
# the single test "fbserver.<name>", run against a Firebird server that the tests start for
# themselves (MIRVO_TEST_FIREBIRD=server, tests/support/firebird_server.h) instead of the embedded
# engine. One process runs them all, so that they share one Firebird server.
function(mirvo_test_with_firebird_server name)
  cmake_parse_arguments(ARG "" "FILTER" "" ${ARGN})
  if(NOT MIRVO_FIREBIRD_SERVER_TESTS)
    return()
  endif()
  set(args)
  if(ARG_FILTER)
    set(args "--gtest_filter=${ARG_FILTER}")
  endif()
  add_test(NAME fbserver.${name} COMMAND ${name} ${args})
  # Under the sanitizers the leak check at this process's exit is left to the embedded run of the
  # same tests: with the client library's connection threads to a Firebird server still winding
  # down, LeakSanitizer's thread-stopping tracer has crashed at exit (signal 11 in the tracer,
  # after every test had passed). Address and undefined-behaviour checks stay on.
  set_tests_properties(fbserver.${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT
      "MIRVO_PASSPHRASE=;MIRVO_TEST_FIREBIRD=server;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endfunction()
