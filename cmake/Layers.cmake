# The layer stack, bottom to top (one folder a layer; a win/ sub-folder is
# the same layer's Win32 part):
#
#   base (with base/win)
#   package, config     config/win: the UI string table (LoadUiString)
#   protocol            the report codes; protocol/win: the setup messages
#   system              probes, processes, registry records, shortcuts,
#                       folder removal
#   workers             CBaseThread and the workers: CCompressDir, CInstall,
#                       CUninstall, the removal of an earlier installation
#   skin_api            the contract between the engine and the pages
#   skin_engine (DLL)
#   run                 the plans (portable); run/win: the machine
#                       interface, the session, the runs and their views
#   machine             the real machine: system/ and workers/ behind it
#   ui                  the UI framework (portable core; ui/win the pages'
#                       framework)
#   pages               the pages
#   app                 the programs; nothing depends on it
#
# There is no global include path. Includes are written from the source
# root ("package/package_catalog.h"), and each layer's target gets an
# include root of its own in the build tree that holds one link, to its own
# folder:
#   <build>/include/<target>/package -> <source>/package
# or, where a folder's portable part is a target of its own, one link to
# each of that target's headers (ui/*.h without ui/win; run/*.h without
# run/win; protocol/setup_codes.h without protocol/win), exported PUBLIC
# (INTERFACE for header-only targets), so only the targets that link a
# layer, directly or through the layers above it, can include its headers.
# An include against the direction does not find its file.
# Tests and tools link what they need. Two tests check the sources
# themselves (cmake/CheckIncludes.cmake): "no_parent_includes", that no
# source dodges this with an include that climbs out of its folder, and
# "layer_includes", that each layer includes only the layers the stack
# above puts below it (cmake/CheckLayers.cmake).

# zem_layer(TARGET FOLDER [FILES header...]): gives TARGET the include root
# for FOLDER (a path below the source root, e.g. "package" or "tests"), or,
# with FILES, for only the named headers of FOLDER (names relative to it).
function(zem_layer target folder)
  cmake_parse_arguments(L "" "" "FILES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(L_FILES)
    if(IS_SYMLINK ${root}/${folder})
      file(REMOVE ${root}/${folder})  # a whole-folder link of an earlier layout
    endif()
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${L_FILES})
      if(NOT IS_SYMLINK ${root}/${folder}/${header})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
      endif()
    endforeach()
  else()
    if(IS_DIRECTORY ${root}/${folder} AND NOT IS_SYMLINK ${root}/${folder})
      file(REMOVE_RECURSE ${root}/${folder})  # per-header links of an earlier layout
    endif()
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
