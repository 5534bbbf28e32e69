# Warnings for our own code only.
function(zq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# zq_library(NAME DIR [DEPS ...]): one library per folder under src/, built
# from every source file of that folder (sub-folders that are libraries of
# their own are excluded by EXCLUDE).
function(zq_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE;EXTRA_SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${srcs} ${ARG_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  zq_warnings(${name})
endfunction()

# The flags every test file is compiled with. Test code is compiled without
# optimisation: the work it checks lives in the optimised libraries, and the
# tests' own code (fixtures, expectations) costs more to optimise than it
# ever runs.
function(zq_test_flags target)
  target_compile_definitions(${target} PRIVATE
    ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  zq_warnings(${target})
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# GoogleTest's headers, which every test file includes first, compiled once
# for every test executable (with the test files' flags): each executable
# compiling its own took about 4.5 s and 110 MB apiece, for less than half a
# second saved per file.
function(zq_test_header)
  if(TARGET zq_test_header)
    return()
  endif()
  set(stub ${PROJECT_BINARY_DIR}/zq_test_header.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// The shared precompiled header's own file.\n")
  endif()
  add_library(zq_test_header OBJECT ${stub})
  target_link_libraries(zq_test_header PRIVATE GTest::gtest GTest::gmock)
  zq_test_flags(zq_test_header)
  target_precompile_headers(zq_test_header PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>)
endfunction()

# zq_test(LABEL DIR [DEPS ...]): one GoogleTest executable per test folder,
# each test registered with the ctest label of its subsystem.
function(zq_test label dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${ex}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${dir}")
  add_executable(${exe} ${srcs})
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  zq_test_flags(${exe})
  zq_test_header()
  target_precompile_headers(${exe} REUSE_FROM zq_test_header)
  # Parameterised cases are named by their name generator only: the printed
  # value of a parameter struct would put its bytes (addresses) in the name.
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                       PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()
