# zem_add_e2e_test(NAME SCRIPT script.sh [TIMEOUT seconds] [ARGS arg...])
# An end-to-end test: a bash script that runs the real programs under Wine
# in a fresh prefix of its own (tests/e2e/e2e_prefix.sh) and drives them
# with zemdrive.exe. It becomes a ctest test labelled "e2e" and "wine"
# (scripts/test.sh runs the "wine" label), registered in both Windows
# builds: the win32 build's tests install the 32-bit programs with the
# 32-bit installer. The native build ignores the call. SCRIPT is relative to
# the calling folder; ARGS are passed to it. The script finds the trees and
# the driver through ZEM_SOURCE_DIR, ZEM_BUILD_DIR and E2E_DRIVER, and the
# bitness of the programs under test through ZEM_TARGET_BITS (32 or 64).
# TIMEOUT defaults to 120 s. LABELS replaces "e2e;wine" for a test that
# the suites (scripts/test.sh, CI: the "wine" label) must not run, such as
# one that takes many minutes ("bench": ctest -L bench).
function(zem_add_e2e_test name)
  cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "ARGS;LABELS" ${ARGN})
  if(NOT T_SCRIPT)
    message(FATAL_ERROR "zem_add_e2e_test(${name}): SCRIPT is missing")
  endif()
  if(NOT ZEM_RUN_WINDOWS_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  get_filename_component(script ${T_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT T_LABELS)
    set(T_LABELS e2e wine)
  endif()
  add_test(NAME ${name} COMMAND bash ${script} ${T_ARGS})
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "ZEM_TEST_NAME=${name};ZEM_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZEM_BUILD_DIR=${CMAKE_BINARY_DIR};ZEM_TARGET_BITS=${ZEM_TARGET_BITS};E2E_DRIVER=$<TARGET_FILE:zemdrive>")
endfunction()
