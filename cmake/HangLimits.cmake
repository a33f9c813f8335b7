# Read by CTest, not by CMake: CTest's limit of each test, scaled by OMBRA_TIME_SCALE (a whole
# number from 1 to 100, default 1) as every hang guard inside the tests is
# (tests/support/HangGuard.h). The generated cmake/limits script includes this file once every
# test is known and calls ombra_limit(<idle seconds> <test>...) for each of them.
set(ombra_time_scale 1)
if(DEFINED ENV{OMBRA_TIME_SCALE})
  if(NOT "$ENV{OMBRA_TIME_SCALE}" MATCHES "^([1-9][0-9]?|100)$")
    message(FATAL_ERROR "OMBRA_TIME_SCALE=$ENV{OMBRA_TIME_SCALE}: not a whole number from 1 to 100")
  endif()
  set(ombra_time_scale "$ENV{OMBRA_TIME_SCALE}")
endif()

function(ombra_limit seconds)
  math(EXPR limit "${seconds} * ${ombra_time_scale}")
  foreach(test IN LISTS ARGN)
    set_tests_properties("${test}" PROPERTIES TIMEOUT ${limit})
  endforeach()
endfunction()
