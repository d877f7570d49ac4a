# maploom_component(NAME DIR [DEPS libs...])
# Builds the sources of one folder (every *.cpp but *_test.cpp) into the static library NAME
# and its *_test.cpp files into the test program NAME_tests, linked with GoogleTest.
function(maploom_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(tests)
    maploom_test(${name}_tests ${tests} LIBS ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()

# maploom_test(NAME sources... LIBS libs...): one GoogleTest program, registered with CTest.
function(maploom_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Allocation failure is part of what the tests check: let the sanitizer's allocator
  # answer null instead of aborting.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1;MAPLOOM_SOURCE_DIR=${PROJECT_SOURCE_DIR};MAPLOOM_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()
