# Read by CTest before it runs anything (a TEST_INCLUDE_FILES entry): lists the test binary's
# tests and declares one CTest test per GoogleTest suite, so a suite's tests share one process
# instead of paying start-up (sanitizer run time, SDL, the OpenGL driver) once per test. The
# suites in ISOLATED_SUITES rely on a fresh process and get one CTest test per test instead.
#
# Expects TEST_EXECUTABLE, TEST_WORKING_DIRECTORY, TEST_NAME_PREFIX (put before every test's
# name: another build's binary runs beside this one's), ISOLATED_SUITES, SUITE_TIMEOUT and
# TEST_TIMEOUT to be set by the include file that CMake writes beside the tests.

if(NOT EXISTS "${TEST_EXECUTABLE}")
  add_test(${TEST_NAME_PREFIX}engine_tests_missing "${TEST_EXECUTABLE}")
  return()
endif()

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listingErrors
  RESULT_VARIABLE listingResult
  TIMEOUT 120)
if(NOT listingResult EQUAL 0)
  # A test that fails with the listing's output says more than a silent empty suite.
  add_test(${TEST_NAME_PREFIX}engine_tests_listing "${TEST_EXECUTABLE}" --gtest_list_tests)
  return()
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suiteTests "")

macro(declare_suite)
  if(NOT suite STREQUAL "")
    list(FIND ISOLATED_SUITES "${suite}" isolatedAt)
    if(NOT isolatedAt EQUAL -1)
      foreach(test IN LISTS suiteTests)
        add_test("${TEST_NAME_PREFIX}${suite}.${test}" "${TEST_EXECUTABLE}" "--gtest_filter=${suite}.${test}")
        set_tests_properties("${TEST_NAME_PREFIX}${suite}.${test}" PROPERTIES
          WORKING_DIRECTORY "${TEST_WORKING_DIRECTORY}" TIMEOUT ${TEST_TIMEOUT})
      endforeach()
    else()
      add_test("${TEST_NAME_PREFIX}${suite}" "${TEST_EXECUTABLE}" "--gtest_filter=${suite}.*")
      set_tests_properties("${TEST_NAME_PREFIX}${suite}" PROPERTIES
        WORKING_DIRECTORY "${TEST_WORKING_DIRECTORY}" TIMEOUT ${SUITE_TIMEOUT})
    endif()
  endif()
endmacro()

foreach(line IN LISTS lines)
  # Parameterised tests carry a comment ("  # GetParam() = ..."): the name ends before it.
  string(REGEX REPLACE "[ ]*#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  ([^ ]+)$")
    list(APPEND suiteTests "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+)\\.$")
    declare_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(suiteTests "")
  endif()
endforeach()
declare_suite()
