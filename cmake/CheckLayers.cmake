cmake_minimum_required(VERSION 3.20)
# cmake -DSOURCE_DIR=... -P CheckLayers.cmake
# Fails when a source file of a layer includes a header of a layer that the
# stack (cmake/Layers.cmake) does not put below it, or a header outside the
# stack. The include roots already keep such an include from compiling
# where the link graph says so; this states the rules themselves, for every
# source, in one table.
#
# The layers: a name and the paths that belong to it, the most specific
# first (a path belongs to the first layer whose pattern matches).
set(layers
  ui_win         "^ui/win/"
  ui             "^ui/[^/]+$"
  run            "^run/"
  machine        "^machine/"
  pages          "^pages/"
  base           "^base/"
  protocol       "^protocol/"
  package        "^package/"
  config         "^config/"
  system         "^system/"
  workers        "^workers/"
  skin_api       "^skin_api/"
  skin_engine    "^skin_engine/"
  app            "^app/")
# What each layer may include besides itself.
set(may_include_base)
set(may_include_package base)
set(may_include_config base)
set(may_include_protocol base)
set(may_include_system base config protocol)
set(may_include_workers base package config protocol system)
set(may_include_skin_api base)
set(may_include_skin_engine base config skin_api)
# The runs and the pages reach the computer through the run's machine only
# (run/win/run_machine.h): never system/, workers/ or package/ themselves.
set(may_include_run base config protocol)
set(may_include_machine base package config protocol system workers run)
set(may_include_ui base config)
set(may_include_ui_win base config protocol skin_api ui)
set(may_include_pages base config protocol skin_api run ui ui_win)
set(may_include_app base package config protocol system workers skin_api run machine ui ui_win pages)

# layer_of(OUT path): the layer |path| (relative to the source root)
# belongs to, or "" outside the stack.
function(layer_of out path)
  set(result "")
  list(LENGTH layers count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET layers ${i} name)
    list(GET layers ${j} pattern)
    if(path MATCHES "${pattern}")
      set(result ${name})
      break()
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The sources of the stack's folders (tests, tools, demo and setup_module
# link what they need and are not layers).
set(sources "")
foreach(folder base package config protocol system workers skin_api skin_engine run machine ui pages app)
  file(GLOB_RECURSE found_here LIST_DIRECTORIES false
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.c
       ${SOURCE_DIR}/${folder}/*.rc)
  list(APPEND sources ${found_here})
endforeach()

set(found "")
foreach(source ${sources})
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
  layer_of(from ${relative})
  if(NOT from)
    continue()
  endif()
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    layer_of(to ${included})
    if(to STREQUAL from OR to IN_LIST may_include_${from})
      continue()
    endif()
    if(NOT to)
      set(to "no layer")
    endif()
    string(APPEND found "  ${relative} (${from}): \"${included}\" (${to})\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes against the layer stack (cmake/Layers.cmake):\n${found}")
endif()
message(STATUS "every include follows the layer stack")
