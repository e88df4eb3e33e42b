# ruvo_library(name ALIAS alias SOURCES ... DEPS ...)
# A static library of our own with the shared include root and warnings.
function(ruvo_library name)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  # Most of a file's compile time is spent reading Qt's and the standard library's headers: in batches
  # of 8 they are read once per batch.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${RUVO_UNITY})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Sources)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ruvo_warnings)
  if(ARG_ALIAS)
    add_library(ruvo::${ARG_ALIAS} ALIAS ${name})
  endif()
endfunction()

# The test programs' own code is compiled without optimisation, whatever the build type: the libraries
# they test keep the build's, and optimising the tests' code took a third of the build's time for
# nothing a test needs. Their debug information is complete.
set(RUVO_TEST_OPTIONS -O0)

# ruvo_test(name SOURCES ... DEPS ...)
# One GoogleTest program; tests see the fixtures folder beside them through RUVO_FIXTURES.
function(ruvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Each test file reads GoogleTest and most of Qt again: compiled in batches of 8, a program's files
  # read them once per batch. A file whose helpers share a name with another file's is compiled on
  # its own (SKIP_UNITY_BUILD_INCLUSION).
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${RUVO_UNITY})
  target_compile_options(${name} PRIVATE ${RUVO_TEST_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main ruvo_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
  target_compile_definitions(${name} PRIVATE
    RUVO_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/Fixtures"
    RUVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# ruvo_test_starts(test programs...): programs that a test program starts, built before it links.
# add_dependencies would hold back the compiling of every test file until they are built, and these
# programs link the largest libraries.
function(ruvo_test_starts test)
  foreach(program ${ARGN})
    set_property(TARGET ${test} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
  endforeach()
endfunction()

# ruvo_probe(name SOURCES ... DEPS ...)
# A program that tests start and drive through its standard input and output (Tests/Support/ProbeInput.h).
function(ruvo_probe name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ruvo_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
endfunction()
