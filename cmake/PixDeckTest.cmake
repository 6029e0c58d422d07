# pixdeck_add_test(NAME [PREFIX text] SOURCES src... LIBS lib...)
# One GoogleTest executable whose cases CTest runs one per process, headless,
# with a settings folder of the build's own so that no user settings are touched.
include(GoogleTest)
find_package(GTest QUIET)
find_program(PIXDECK_ENV env REQUIRED)

# Every test's time limit, in seconds: many times the slowest case on two
# busy cores, so that a test that hangs fails instead of holding the run
# for CTest's default of 1,500 s. Every add_test of the suite sets it too.
set(PIXDECK_TEST_TIMEOUT 120)

function(pixdeck_add_test name)
  cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE PIXDECK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                             PIXDECK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # The environment goes on the command line through env(1): a list handed
  # to the discovered tests as their ENVIRONMENT property loses all but its
  # first entry on the way, and a test would then read the user's own
  # settings folder.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${PIXDECK_ENV};QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-config/${name}")
  # Every table case already names itself; NO_PRETTY_VALUES keeps CTest from
  # printing its parameter a second time after the name.
  # TEST_PREFIX only with a prefix: an empty one is a warning of its own
  # to CMake 3.31.
  set(prefix)
  if(T_PREFIX)
    set(prefix TEST_PREFIX "${T_PREFIX}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST ${prefix} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT ${PIXDECK_TEST_TIMEOUT})
endfunction()
