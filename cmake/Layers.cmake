# The layer stack, bottom to top:
#
#   base (with base/win)
#   package, config
#   workers            setup messages, CBaseThread, CCompressDir
#   system
#   skin_api           the contract between the engine and the pages
#   skin_engine (DLL), ui (framework, pages)
#   app                the programs; nothing depends on it
#
# There is no global include path. Includes are written from the source
# root ("package/package_catalog.h"), and each layer's target gets an
# include root of its own in the build tree that holds one link, to its own
# folder:
#   <build>/include/<target>/package -> <source>/package
# exported PUBLIC (INTERFACE for header-only targets), so only the targets
# that link a layer, directly or through the layers above it, can include
# its headers. An include against the direction does not find its file.
# Tests and tools link what they need. A test ("no_parent_includes") checks
# that no source dodges this with an include that climbs out of its folder.

# zem_layer(TARGET FOLDER): gives TARGET the include root for FOLDER (a
# path below the source root, e.g. "package" or "tests").
function(zem_layer target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
