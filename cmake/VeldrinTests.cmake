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
if(NOT WIN32)
  include(GoogleTest)
endif()

function(veldrin_add_test_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 suite "" "GTEST;TIMEOUT" "COMMAND;ARGS;ENVIRONMENT;LABELS")
  if(NOT name MATCHES "^[a-z0-9]+(\\.[a-z0-9]+)*(\\.[A-Z][A-Za-z0-9]*)?$")
    message(FATAL_ERROR "test suite '${name}': name it <area>.<Suite>, e.g. e2e.NoDisplay")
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
