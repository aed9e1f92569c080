cmake_minimum_required(VERSION 3.20)
# cmake -DCHECK=<cmake/CheckLayers.cmake> -DTREES=<this folder> -P layer_rules_test.cmake
# The layer check on two small trees of its own: allowed/ keeps the stack
# (includes of each layer into the layers below it, the setup messages from
# system/ and ui/win/ among them) and must pass; against/ breaks it, and the
# check must fail reporting exactly the includes in against/expected.txt
# (the ones there that keep the stack must not be reported).
function(run_check tree result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")

run_check(${TREES}/allowed result output)
if(NOT result EQUAL 0)
  string(APPEND failures "allowed/: the check failed on a tree that keeps the stack:\n${output}\n")
endif()

run_check(${TREES}/against result output)
if(result EQUAL 0)
  string(APPEND failures "against/: the check passed on a tree that breaks the stack\n")
endif()
# The reported includes, one a line ("  <file> (<layer>): "<include>" (<layer>)").
string(REPLACE "\n" ";" lines "${output}")
set(reported "")
foreach(line ${lines})
  if(line MATCHES "^  +([^ ].*\\(.*\\): \".*\" \\(.*\\))$")
    list(APPEND reported "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT reported)
file(STRINGS ${TREES}/against/expected.txt expected)
list(SORT expected)
foreach(line ${expected})
  if(NOT line IN_LIST reported)
    string(APPEND failures "against/: not reported: ${line}\n")
  endif()
endforeach()
foreach(line ${reported})
  if(NOT line IN_LIST expected)
    string(APPEND failures "against/: reported although it keeps the stack: ${line}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}check output on against/:\n${output}")
endif()
message(STATUS "the layer check passes allowed/ and reports each include of against/")
