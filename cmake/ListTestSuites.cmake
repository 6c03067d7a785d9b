# Script mode, run once a GoogleTest executable is built: writes OUTPUT, which
# sets `suites` to the executable's test suites, for its CTest entries.
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} could not list its tests (${result}):\n${errors}")
endif()

# Suites are the unindented lines: "Suite." or "Instance/Suite.  # TypeParam = ...".
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${EXECUTABLE} lists no tests")
endif()
file(WRITE "${OUTPUT}" "set(suites [==[${suites}]==])\n")
