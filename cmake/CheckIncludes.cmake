# cmake -DSOURCE_DIR=... -P CheckIncludes.cmake
# Fails when a source file includes with a path that climbs out of its
# folder ("../"): such an include would reach a layer the file's target does
# not link (see Layers.cmake).
# Every top-level folder of the source tree except build output.
file(GLOB folders LIST_DIRECTORIES true ${SOURCE_DIR}/*)
set(sources "")
foreach(folder ${folders})
  get_filename_component(name ${folder} NAME)
  if(NOT IS_DIRECTORY ${folder} OR name MATCHES "^(build.*|\\..*)$")
    continue()
  endif()
  file(GLOB_RECURSE found_here LIST_DIRECTORIES false
       ${folder}/*.h ${folder}/*.cpp ${folder}/*.c ${folder}/*.rc)
  list(APPEND sources ${found_here})
endforeach()
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  foreach(line ${lines})
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
    string(APPEND found "  ${relative}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that climb out of their folder:\n${found}")
endif()
message(STATUS "no include climbs out of its folder")
