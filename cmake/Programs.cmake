# The functions that build the programs of the application layer
# (ZEMSetup.exe, the uninstaller, the test builds of the installer): packing
# a folder into a package at build time, a program's resource script (icon,
# dialog, version, manifest, embedded packages) and the program itself.
# Included where programs are made (app/, tests/win/app/). They read, when
# called:
#   ZEM_HOST_ZEMPACK    the native zempack that packs (scripts/build.sh)
#   ZEM_APP_SOURCE_DIR  app/: program.rc.in and resource_ids.h
#   ZEM_APP_ICON, ZEM_APP_MANIFEST  the programs' icon and manifest
#   zem_add_program also makes its program wait for the staged setup
#   module (the target "setup_module").
include_guard(GLOBAL)

# The script that writes a package's SHA-256 file (base.sha256 beside
# base.xml + base.dat), which the programs embed with the package.
set(ZEM_PACKAGE_HASH_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/package_hash.cmake CACHE INTERNAL "")

# zem_pack_folder(OUTPUT_BASE base SOURCE folder DEPENDS ...): packs |folder|
# into base.xml + base.dat, with its hashes in base.sha256, at build time.
function(zem_pack_folder)
  cmake_parse_arguments(P "" "OUTPUT_BASE;SOURCE" "DEPENDS" ${ARGN})
  get_filename_component(dir ${P_OUTPUT_BASE} DIRECTORY)
  get_filename_component(name ${P_OUTPUT_BASE} NAME)
  add_custom_command(
    OUTPUT ${P_OUTPUT_BASE}.xml ${P_OUTPUT_BASE}.dat ${P_OUTPUT_BASE}.sha256
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${ZEM_HOST_ZEMPACK} pack ${P_SOURCE} ${P_OUTPUT_BASE}.xml ${P_OUTPUT_BASE}.dat
    COMMAND ${CMAKE_COMMAND} -DPACKAGE=${P_OUTPUT_BASE} -P ${ZEM_PACKAGE_HASH_SCRIPT}
    DEPENDS ${ZEM_HOST_ZEMPACK} ${ZEM_PACKAGE_HASH_SCRIPT} ${P_DEPENDS}
    COMMENT "Packing ${name}"
    VERBATIM)
endfunction()

# zem_program_resources(OUT_VAR NAME name TITLE s DESCRIPTION s
#                       [SETUP_MODULE base] [PRODUCT base]): generates the
# resource script of a program of the application layer (icon 128, dialog
# 102, version, manifest, and the packed packages base.xml + base.dat with
# their hashes base.sha256, named by SETUP_MODULE and PRODUCT) and stores its
# path in OUT_VAR.
function(zem_program_resources out_var)
  cmake_parse_arguments(P "" "NAME;TITLE;DESCRIPTION;SETUP_MODULE;PRODUCT" "" ${ARGN})
  set(ZEM_PROGRAM_FILE ${P_NAME})
  set(ZEM_PROGRAM_TITLE ${P_TITLE})
  set(ZEM_PROGRAM_DESCRIPTION ${P_DESCRIPTION})
  set(ZEM_PACKAGE_RESOURCES "")
  set(package_files)
  # Each package as three resources named after its kind
  # (ZEM_IDR_<kind>_XML/_DATA/_HASH, app/resource_ids.h).
  foreach(kind SETUP_MODULE PRODUCT)
    set(base "${P_${kind}}")
    if(base)
      string(APPEND ZEM_PACKAGE_RESOURCES
        "ZEM_IDR_${kind}_XML XML \"${base}.xml\"\n"
        "ZEM_IDR_${kind}_DATA DATA \"${base}.dat\"\n"
        "ZEM_IDR_${kind}_HASH SHA256 \"${base}.sha256\"\n")
      list(APPEND package_files ${base}.xml ${base}.dat ${base}.sha256)
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER ${P_NAME} id)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${id}.rc)
  configure_file(${ZEM_APP_SOURCE_DIR}/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${package_files};${ZEM_APP_ICON};${ZEM_APP_MANIFEST};${ZEM_APP_SOURCE_DIR}/resource_ids.h")
  set(${out_var} ${rc} PARENT_SCOPE)
endfunction()

# zem_add_program(TARGET t OUTPUT_NAME f TITLE s DESCRIPTION s MAIN src
#                 LIBS ... [SETUP_MODULE base] [PRODUCT base]
#                 [EXCLUDE_FROM_ALL]): a program of the application layer.
function(zem_add_program)
  cmake_parse_arguments(P "EXCLUDE_FROM_ALL" "TARGET;OUTPUT_NAME;TITLE;DESCRIPTION;MAIN;SETUP_MODULE;PRODUCT"
                        "LIBS" ${ARGN})
  zem_program_resources(rc NAME ${P_OUTPUT_NAME}.exe TITLE ${P_TITLE} DESCRIPTION ${P_DESCRIPTION}
                        SETUP_MODULE "${P_SETUP_MODULE}" PRODUCT "${P_PRODUCT}")
  if(P_EXCLUDE_FROM_ALL)
    add_executable(${P_TARGET} WIN32 EXCLUDE_FROM_ALL ${P_MAIN} ${rc})
  else()
    add_executable(${P_TARGET} WIN32 ${P_MAIN} ${rc})
  endif()
  set_target_properties(${P_TARGET} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME})
  # Shipped programs carry no debug information. Their sections start at
  # page-aligned file offsets: Wine then maps the image, and with it the
  # embedded packages, from the file instead of reading it into private
  # memory (which would grow with the product).
  target_link_options(${P_TARGET} PRIVATE -municode -s -Wl,--file-alignment,0x1000)
  target_link_libraries(${P_TARGET} PRIVATE ${P_LIBS})
  add_dependencies(${P_TARGET} setup_module)
endfunction()
