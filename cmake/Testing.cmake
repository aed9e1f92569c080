# zem_add_gtest(NAME SOURCES ... LIBS ...)
# Natively every test case becomes a ctest test labelled "native". In the
# Windows builds (x86-64 and i686 alike) the executable is one ctest test
# labelled "wine", run through the Wine runner registered as the
# cross-compiling emulator. Each Windows build runs its tests in a Wine
# prefix of its own (build/wine-prefix-<build>), so that the two suites can
# run side by side without sharing a wineserver or its named objects; the
# i686 programs run there under Wine's 32-bit loader (WoW64), as 32-bit
# programs do on 64-bit Windows. scripts/test.sh first checks that this
# machine can run 32-bit code at all.
include(GoogleTest)

# Every test sees the tests' own headers (tests/...); the layers it tests
# come through LIBS.
add_library(zem_test_headers INTERFACE)
zem_layer(zem_test_headers tests)

if(WIN32 AND CMAKE_CROSSCOMPILING)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ZEM_WINDOWS_BUILD_NAME win64)
    set(ZEM_TARGET_BITS 64)
  else()
    set(ZEM_WINDOWS_BUILD_NAME win32)
    set(ZEM_TARGET_BITS 32)
  endif()
  set(ZEM_TEST_WINEPREFIX "${CMAKE_SOURCE_DIR}/build/wine-prefix-${ZEM_WINDOWS_BUILD_NAME}")
  # A test program always prints (GoogleTest's banner first), so a run that
  # printed nothing, or only Wine's start failure, never started: the
  # runner tries that start again (scripts/wine-run.sh --start-retry).
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh;--prefix=${ZEM_TEST_WINEPREFIX};--start-retry=talks")
  set(ZEM_RUN_WINDOWS_TESTS ON)
else()
  set(ZEM_RUN_WINDOWS_TESTS OFF)
endif()

function(zem_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zem_test_headers GTest::gtest_main GTest::gmock)
  if(WIN32)
    # The runner's start marker (tests/win/common/start_marker.h).
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/win/common/start_marker.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/win/common/start_marker_at_load.cpp)
    if(ZEM_RUN_WINDOWS_TESTS)
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES LABELS wine TIMEOUT ${T_TIMEOUT}
                           ENVIRONMENT "ZEM_TEST_NAME=${name}")
    endif()
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS native TIMEOUT ${T_TIMEOUT}
                         DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
