# cpack -G DEB: a Debian package of what cmake --install puts in place.
set(CPACK_PACKAGE_NAME movirak)
set(CPACK_PACKAGE_VENDOR "Veltharion")
# Whoever builds the package for others names themselves here; the default
# is the project's placeholder, an address that reads no mail.
set(MOVIRAK_MAINTAINER "Veltharion Co. <movirak@example.invalid>" CACHE STRING
    "The Debian package's Maintainer: \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${MOVIRAK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "MOVIRAK lists the FLI animations of a folder five to a row on an 80 x 25\n"
    "colour text screen and plays the chosen one in the terminal with its own\n"
    "player, quickfli, which also plays FLI and FLC files on its own.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The completions of movirak and quickfli are loaded by it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_STRIP_FILES ON)
include(CPack)
