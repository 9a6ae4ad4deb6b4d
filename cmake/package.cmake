# cpack -G DEB: a Debian package of what cmake --install puts in place.
set(CPACK_PACKAGE_NAME movirak)
set(CPACK_PACKAGE_VENDOR "Veltharion")
set(CPACK_PACKAGE_CONTACT "Veltharion Co. <movirak@example.invalid>")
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
set(CPACK_STRIP_FILES ON)
include(CPack)
