# zem_add_gtest(NAME SOURCES ... LIBS ...)
# Natively every test case becomes a ctest test labelled "native". In the
# Windows builds the executable is one ctest test labelled "wine", run
# through the Wine runner registered as the cross-compiling emulator; the
# i686 build compiles its tests but registers none (nothing 32-bit runs here).
include(GoogleTest)

# Every test sees the tests' own headers (tests/...); the layers it tests
# come through LIBS.
add_library(zem_test_headers INTERFACE)
zem_layer(zem_test_headers tests)

if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh")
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
    if(ZEM_RUN_WINDOWS_TESTS)
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES LABELS wine TIMEOUT ${T_TIMEOUT})
    endif()
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS native TIMEOUT ${T_TIMEOUT}
                         DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
