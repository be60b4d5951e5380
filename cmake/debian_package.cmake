# The Debian package (cpack -G DEB, or the "package" target):
# velmocode_<version>_<arch>.deb with everything the install rules put
# under /usr. Its run-time dependencies (libcairo2, libstdc++6, libc6, ...)
# are read off the programs and libraries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmocode)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmocode")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Stress-test resilience analysis of water distribution networks")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmocode applies pipe failures, pump failures, demand increases or contaminant intrusion to an EPANET 2 network model, simulates every scenario with its bundled EPANET 2 compatible engine and writes failure metrics and response curves. The package holds the velmo command line, libVelmocode, the engine libepanet2, the C headers, a CMake package and a pkg-config file, and example networks.")
set(VELMO_PACKAGE_MAINTAINER "Velmocode maintainers <maintainers@velmocode.invalid>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VELMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for libVelmocode.so.<major>, so packages built against it
# depend on this package; installing it runs ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The source package (package_source) leaves out build and result folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "^${CMAKE_SOURCE_DIR}/build[^/]*/" "^${CMAKE_SOURCE_DIR}/results[^/]*/"
  "/node_modules/" "\\.swp$")
include(CPack)
