# The one way a test suite is registered with CTest, on both systems:
#
#   veldrin_add_test_suite(<name> GTEST <target> [ARGS ...] [ENVIRONMENT var=value ...]
#                          [TIMEOUT seconds] [LABELS label ...])
#   veldrin_add_test_suite(<name> COMMAND <command> [argument ...] [ENVIRONMENT ...]
#                          [TIMEOUT seconds] [LABELS ...])
#
# Names read <area>.<Suite>: the area is the folder below tests/ with its
# slashes as dots (driver, panel.win32, e2e.windows), the suite a CamelCase
# name (PanelLayout, CommandLineErrors). A GoogleTest program's cases become
# tests of their own on Linux, <area>.<Suite>.<Case> with the GoogleTest
# suite's name, so for GTEST the name is the area alone; under Wine, where
# each start of a program costs a good part of a second, the program runs
# whole as one test of that name, under one fixed locale whatever the
# caller's.
#
# A script that holds several scenarios (tests/support/scenarios.sh) is
# registered one test per scenario, <area>.<Suite>.<Scenario> with the
# scenario's CamelCase name, so that a failure names its scenario:
#
#   veldrin_add_scenario_tests(<area>.<Suite> COMMAND <script> [argument ...]
#                              [ENVIRONMENT ...] [TIMEOUT seconds] [LABELS ...])
#
# runs `<script> --list` when the build is configured, and each test as
# `<script> <Scenario> [argument ...]`; a scenario that cannot run on this
# machine reports itself skipped.
if(NOT WIN32)
  include(GoogleTest)
endif()

function(veldrin_add_test_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 suite "" "GTEST;TIMEOUT" "COMMAND;ARGS;ENVIRONMENT;LABELS")
  if(NOT name MATCHES "^[a-z0-9]+(\\.[a-z0-9]+)*(\\.[A-Z][A-Za-z0-9]*(\\.[A-Z][A-Za-z0-9]*)?)?$")
    message(FATAL_ERROR "test suite '${name}': name it <area>.<Suite>, e.g. e2e.NoDisplay, "
                        "or <area>.<Suite>.<Scenario> for one scenario of a script")
  endif()
  if(suite_GTEST AND suite_COMMAND OR NOT suite_GTEST AND NOT suite_COMMAND)
    message(FATAL_ERROR "test suite '${name}': give either GTEST <target> or COMMAND <command>")
  endif()

  if(suite_GTEST AND NOT WIN32)
    # The discovered tests' properties are written into a script, where a
    # list would come apart: one value each.
    set(properties)
    foreach(property TIMEOUT LABELS ENVIRONMENT)
      list(LENGTH suite_${property} count)
      if(count GREATER 1)
        message(FATAL_ERROR "test suite '${name}': one value of ${property} for a GoogleTest program")
      elseif(count EQUAL 1)
        list(APPEND properties ${property} ${suite_${property}})
      endif()
    endforeach()
    gtest_discover_tests(${suite_GTEST} TEST_PREFIX "${name}." EXTRA_ARGS ${suite_ARGS}
                         DISCOVERY_TIMEOUT 30 PROPERTIES ${properties})
    return()
  endif()

  if(suite_GTEST)
    set(command ${suite_GTEST} --gtest_brief=1 ${suite_ARGS})
    if(NOT suite_ENVIRONMENT MATCHES "(^|;)LANG=")
      list(APPEND suite_ENVIRONMENT LANG=en_US.UTF-8)
    endif()
  else()
    set(command ${suite_COMMAND} ${suite_ARGS})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  foreach(property TIMEOUT LABELS ENVIRONMENT)
    if(suite_${property})
      set_tests_properties(${name} PROPERTIES ${property} "${suite_${property}}")
    endif()
  endforeach()
endfunction()

function(veldrin_add_scenario_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 suite "" "TIMEOUT" "COMMAND;ENVIRONMENT;LABELS")
  if(NOT name MATCHES "^[a-z0-9]+(\\.[a-z0-9]+)*\\.[A-Z][A-Za-z0-9]*$")
    message(FATAL_ERROR "scenario tests '${name}': name them <area>.<Suite>, e.g. "
                        "virtualport.ProgramsOnModule")
  endif()
  if(NOT suite_COMMAND)
    message(FATAL_ERROR "scenario tests '${name}': give COMMAND <script> [argument ...]")
  endif()
  list(POP_FRONT suite_COMMAND script)
  # A scenario added to the script or taken from it registers anew.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  execute_process(COMMAND ${script} --list OUTPUT_VARIABLE listed ERROR_VARIABLE error
                  RESULT_VARIABLE status)
  string(REGEX MATCHALL "[^\n]+" scenarios "${listed}")
  if(NOT status EQUAL 0 OR NOT scenarios)
    message(FATAL_ERROR "scenario tests '${name}': '${script} --list' listed no scenarios "
                        "(status ${status}): ${error}")
  endif()
  set(options)
  foreach(property TIMEOUT ENVIRONMENT LABELS)
    if(suite_${property})
      list(APPEND options ${property} ${suite_${property}})
    endif()
  endforeach()
  foreach(scenario ${scenarios})
    veldrin_add_test_suite(${name}.${scenario} COMMAND ${script} ${scenario} ${suite_COMMAND}
                           ${options})
    # The status of tests/support/scenarios.sh's skip_scenario.
    set_tests_properties(${name}.${scenario} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
endfunction()
