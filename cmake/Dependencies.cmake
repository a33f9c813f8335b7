# Dependencies installed by tools/setup.sh; nothing of them is kept in the repository.

# TinyXML 2.6 from Debian's source package (its patches force TIXML_USE_STL).
set(TINYXML_DIR ${OMBRA_DEPS_DIR}/tinyxml)
if(NOT EXISTS ${TINYXML_DIR}/tinyxml.cpp)
  message(FATAL_ERROR "TinyXML sources missing in ${TINYXML_DIR}: run tools/setup.sh")
endif()
# The parse must stop at the nesting limit and at the cap on attributes per element (the
# patches of cmake/tinyxml/, which tools/setup.sh applies). The header is a configure
# dependency, so a tree configured before the set-up patched it checks again.
foreach(limit TIXML_MAX_ELEMENT_DEPTH TIXML_MAX_ELEMENT_ATTRIBUTES)
  file(STRINGS ${TINYXML_DIR}/tinyxml.h TINYXML_LIMIT REGEX "define ${limit} ")
  if(NOT TINYXML_LIMIT)
    message(FATAL_ERROR "TinyXML in ${TINYXML_DIR} lacks ${limit}: run tools/setup.sh")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TINYXML_DIR}/tinyxml.h)
add_library(tinyxml STATIC
  ${TINYXML_DIR}/tinyxml.cpp ${TINYXML_DIR}/tinystr.cpp
  ${TINYXML_DIR}/tinyxmlerror.cpp ${TINYXML_DIR}/tinyxmlparser.cpp)
target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
target_include_directories(tinyxml SYSTEM PUBLIC ${TINYXML_DIR})
target_compile_options(tinyxml PRIVATE -w)
set_target_properties(tinyxml PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Boost smart pointers (header only), through a folder that holds only the boost link.
add_library(boost_headers INTERFACE)
target_include_directories(boost_headers SYSTEM INTERFACE ${OMBRA_DEPS_DIR}/boost-include)

# GoogleTest from Debian's sources, for the x86_64 test build.
if(OMBRA_BUILD_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)

  # Compiled once for every test program (ombra_test): its main, the end-on-fault handler, the
  # start and end markers (tests/support/StartMarker.h, EndMarker.h), the restart of a death
  # test's child that never ran (DeathTestRestart.h), and the precompiled Windows and GoogleTest
  # headers that every test program reuses.
  add_library(ombra_test_main OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/EndOnFault.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/StartMarker.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/EndMarker.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/DeathTestRestart.cpp)
  # It replaces GoogleTest's death test factory, through GoogleTest's internal header.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/DeathTestRestart.cpp PROPERTIES
    INCLUDE_DIRECTORIES /usr/src/googletest/googletest SKIP_UNITY_BUILD_INCLUSION ON)
  ombra_target(ombra_test_main)
  target_link_libraries(ombra_test_main PRIVATE GTest::gtest)
  # Unoptimised like the test programs' own code (ombra_test), which reuses its headers.
  target_compile_options(ombra_test_main PRIVATE -O0)
  target_precompile_headers(ombra_test_main PRIVATE <windows.h> <gtest/gtest.h>)
endif()

# XviD: import library of xvidcore.dll and, for the tests, the Wine bridge.
include(${CMAKE_CURRENT_LIST_DIR}/xvid/Xvid.cmake)
