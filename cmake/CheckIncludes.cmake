# cmake -DSOURCE_DIR=... -P CheckIncludes.cmake
# Fails when a source file includes with a path that climbs out of its
# folder ("../"): such an include would reach a layer the file's target does
# not link (see Layers.cmake).
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.rc)
set(found "")
foreach(source ${sources})
  if(source MATCHES "^${SOURCE_DIR}/build/")
    continue()
  endif()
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
