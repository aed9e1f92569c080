# liblzma, pugixml and GoogleTest: Debian's packages natively, the cross-built
# cache (scripts/build-deps.sh) for the MinGW builds.

if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(ZEM_DEPS_PREFIX "${CMAKE_BINARY_DIR}/../deps/${ZEM_TRIPLE}" CACHE PATH
      "Cross-built dependencies for this target")
  if(NOT EXISTS "${ZEM_DEPS_PREFIX}/.complete-v1")
    message(FATAL_ERROR "No cross-built dependencies in ${ZEM_DEPS_PREFIX}; "
                        "run scripts/build-deps.sh ${ZEM_TRIPLE}")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH "${ZEM_DEPS_PREFIX}")
  list(APPEND CMAKE_PREFIX_PATH "${ZEM_DEPS_PREFIX}")
endif()

find_path(LZMA_INCLUDE_DIR lzma.h REQUIRED)
find_library(LZMA_LIBRARY NAMES lzma REQUIRED)
add_library(zem_lzma INTERFACE)
target_include_directories(zem_lzma INTERFACE ${LZMA_INCLUDE_DIR})
target_link_libraries(zem_lzma INTERFACE ${LZMA_LIBRARY})
if(WIN32)
  target_compile_definitions(zem_lzma INTERFACE LZMA_API_STATIC)
endif()

find_package(pugixml CONFIG REQUIRED)
if(TARGET pugixml::pugixml)
  set(ZEM_PUGIXML pugixml::pugixml)
else()
  set(ZEM_PUGIXML pugixml)
endif()
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # The cross-built pugixml has no std::string or stream interface (see
  # scripts/build-deps.sh); its users must see the same declarations.
  set_property(TARGET ${ZEM_PUGIXML} APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS PUGIXML_NO_STL)
endif()

if(ZEM_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
