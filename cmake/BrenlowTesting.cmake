# Test helpers: every test is a CTest test, so a plain `ctest` runs them all.

set(BRENLOW_LSAN_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/tests/lsan.supp")
# KESTLY_SIM_PRIVATE=1: every test gets simulated cards of its own process,
# never the user's shared ones; a test of the sharing sets its own.
set(BRENLOW_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "KESTLY_SIM_PRIVATE=1"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    "LSAN_OPTIONS=suppressions=${BRENLOW_LSAN_SUPPRESSIONS}:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# brenlow_add_gtest(<name> SOURCES ... LIBS ...)
# A GoogleTest executable registered test by test.
function(brenlow_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gtest_main
                                          GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
    # gtest_discover_tests flattens a list-valued ENVIRONMENT, so the
    # discovered tests get theirs from an include file run after discovery.
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake CONTENT
         "set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${BRENLOW_TEST_ENV}]==])\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
                 ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
endfunction()

# brenlow_add_qtest(<name> SOURCES ... LIBS ...)
# A QtTest executable on the offscreen platform.
function(brenlow_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${BRENLOW_TEST_ENV}")
endfunction()
