# Writes PACKAGE.sha256 beside the package PACKAGE.xml + PACKAGE.dat: the
# SHA-256 of the catalog, then of the data stream, each as 64 lower-case hex
# digits on a line of its own. A program embeds it as its own resource next
# to the package (app/resource_ids.h), and checks the package against it at
# start before anything is unpacked (app/package_check.h).
#   cmake -DPACKAGE=base -P cmake/package_hash.cmake
if(NOT PACKAGE)
  message(FATAL_ERROR "package_hash.cmake: PACKAGE is not set")
endif()
foreach(part xml dat)
  if(NOT EXISTS "${PACKAGE}.${part}")
    message(FATAL_ERROR "package_hash.cmake: ${PACKAGE}.${part} does not exist")
  endif()
endforeach()
file(SHA256 "${PACKAGE}.xml" catalog)
file(SHA256 "${PACKAGE}.dat" data)
file(WRITE "${PACKAGE}.sha256" "${catalog}\n${data}\n")
