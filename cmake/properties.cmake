# The property run: every case of the long property tests, which the test run only samples
# (tests/support/property.h). Run by the `properties` target in a build folder:
#   cmake -DTESTS=<names or their beginnings, |-separated> -P cmake/properties.cmake
# One seed for every test, given as VLM_PROPERTY_SEED or taken from the clock, printed first.
if(DEFINED ENV{VLM_PROPERTY_SEED} AND NOT "$ENV{VLM_PROPERTY_SEED}" STREQUAL "")
  set(seed "$ENV{VLM_PROPERTY_SEED}")
else()
  string(TIMESTAMP now "%s")
  math(EXPR seed "${now} % 1000000000")
endif()
message("property run: seed ${seed} (VLM_PROPERTY_SEED=${seed} runs it again)")
set(ENV{VLM_PROPERTY} whole)
set(ENV{VLM_PROPERTY_SEED} "${seed}")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -R "^(${TESTS})" --output-on-failure RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the property run failed; seed ${seed}")
endif()
