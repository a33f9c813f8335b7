# Project-wide helpers: compile settings of our own code, and the test registration.

# Settings of every target of this project (not of the dependencies built beside it).
add_library(ombra_settings INTERFACE)
target_compile_definitions(ombra_settings INTERFACE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
target_compile_options(ombra_settings INTERFACE -Wall -Wextra -Werror -Wno-unused-parameter)
target_include_directories(ombra_settings INTERFACE ${CMAKE_SOURCE_DIR})
# The tree that runs the tests checks every thread contract (utility/ThreadChecker.h), though
# it is built optimised like the product.
if(OMBRA_BUILD_TESTS)
  target_compile_definitions(ombra_settings INTERFACE OMBRA_THREAD_CHECKS)
endif()

# ombra_target(<target>): applies the project settings to one of our targets.
# Its sources compile in batches (unity builds, see CMakeLists.txt). A using-directive would
# reach the files after it in a batch, and a name that another file declares in a nearer
# namespace would silently hide the imported one. So a file batches only when each of its
# directives opens its own namespace at file level, named after the file:
#   namespace QueueTestCases {
#   using namespace UpdateTest;
# The imported names are then seen only from there, and nothing of another file is nearer.
# Any other file with a directive compiles alone.
function(ombra_target target)
  target_link_libraries(${target} PRIVATE ombra_settings)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      get_filename_component(path "${source}" ABSOLUTE)
      get_filename_component(stem "${source}" NAME_WE)
      file(READ "${path}" text)
      # A directive added or removed later must reach this choice.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
      string(REGEX REPLACE "\nnamespace ${stem}Cases {\n(using namespace [^\n]*\n)+" "\n" rest "\n${text}")
      if(rest MATCHES "\nusing namespace ")
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# ombra_hang_limit(<seconds> <test>...): CTest's limit of these tests, a hang guard: seconds on
# an idle machine, at least ten times what the test takes there. CTest multiplies it by
# OMBRA_TIME_SCALE when it runs (cmake/HangLimits.cmake), as the tests multiply their own waits
# (tests/support/HangGuard.h), so a slow machine raises them all with one setting.
function(ombra_hang_limit seconds)
  set_property(GLOBAL APPEND PROPERTY OMBRA_HANG_LIMITS "ombra_limit(${seconds} ${ARGN})")
endfunction()

# ombra_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [WORKING_DIRECTORY dir]
#            [OUTPUT_DIRECTORY dir] [RESOURCE_LOCK name ...] [RUN_SERIAL])
# A GoogleTest executable whose cases are discovered under Wine at test time, each run
# in its own process, each with the hang limit TIMEOUT (default 240 s, see ombra_hang_limit: ten
# times the 19 s that the capture engine's soak took in a full parallel run);
# it may use the shared pieces of tests/support, and it ends at the
# first fault of any of its threads (tests/support/EndOnFault.cpp) and writes its start and end
# markers when asked (tests/support/StartMarker.h, EndMarker.h). OUTPUT_DIRECTORY puts
# the EXE in a folder of its own, for tests that need their own program folder (Config\,
# Games\ beside the EXE). RESOURCE_LOCK keeps cases that share a named system object (shared
# memory, mutex) of the Wine prefix from running at the same time; RUN_SERIAL runs each case
# alone (cases that use the desktop's one mouse and capture).
function(ombra_test name)
  if(NOT OMBRA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "RUN_SERIAL" "TIMEOUT;WORKING_DIRECTORY;OUTPUT_DIRECTORY" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  ombra_target(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ombra_test_support ombra_test_main GTest::gtest)
  # The test program's own code is not optimised: that nearly halves its compile time, while the
  # libraries it checks stay optimised as shipped.
  target_compile_options(${name} PRIVATE -O0)
  target_precompile_headers(${name} REUSE_FROM ombra_test_main)
  if(T_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${T_OUTPUT_DIRECTORY})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 240)
  endif()
  # The cases are known only when CTest lists them: the limit names their list.
  ombra_hang_limit(${T_TIMEOUT} "\${${name}_TESTS}")
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endif()
  set(props)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  if(T_RUN_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  # CTest lists the cases under Wine before the program's first test, with a limit fixed here,
  # which OMBRA_TIME_SCALE cannot raise at test time. A listing takes under a second on an idle
  # machine, 3 s at most when Wine must start its server; the busiest machine we measure runs 8
  # to 16 times slower. 600 s is ten times the slowest of these (16 x 3 s), as a hang guard.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 600
    WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
    PROPERTIES ${props})
endfunction()

# ombra_copy_beside(<name> <folder> <targets ...>): a target <name> that copies the files of
# the given targets (the modules a program loads from its own folder) into folder, and again
# whenever one of them is rebuilt; a copy made after linking the program would miss a module
# rebuilt alone. Programs that run beside the copies depend on <name>.
function(ombra_copy_beside name folder)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.stamp)
  set(files)
  foreach(module ${ARGN})
    list(APPEND files $<TARGET_FILE:${module}>)
  endforeach()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${files} ${folder}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARGN}
    VERBATIM)
  add_custom_target(${name} DEPENDS ${stamp})
endfunction()

# ombra_add_children(): add_subdirectory for every child folder that has a CMakeLists.txt,
# so each component owns its own test and benchmark folder.
function(ombra_add_children)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
