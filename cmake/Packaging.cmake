# Packages made by CPack from the install rules: `cpack -G DEB` in the build folder on Linux,
# `cpack` in the Windows build folder for the ZIP and the installer (`cpack -G NSIS` for the
# installer alone, which needs makensis).
set(CPACK_PACKAGE_NAME velquist)
set(CPACK_PACKAGE_VENDOR "The Velquist developers")
set(CPACK_PACKAGE_CONTACT "Velquist developers <maintainers@velquist.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make a map album page from geotagged photos")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${VELQUIST_WEB_HOST}/velq/")
set(CPACK_STRIP_FILES ON)

# The class of the DropTarget object that receives a whole selection from Explorer: the
# installer registers it, velquist.exe serves it.
set(VELQUIST_DROP_TARGET_CLSID "{80F787F8-1320-467B-8955-F94B700A3E2E}")

if(WIN32)
  # velquist-<version>-windows-x64.zip: the programs with their data beside them and the
  # README, in one folder of that name, for those who want no installer; and
  # velquist-<version>-windows-x64-setup.exe, the per-user installer of the same files, made
  # from the project's own NSIS template (cmake/nsis), which installs without administrator
  # rights and writes under HKEY_CURRENT_USER alone.
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME "velquist-${PROJECT_VERSION}-windows-x64")
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Velquist)
  set(CPACK_NSIS_PACKAGE_NAME Velquist)
  set(CPACK_VELQUIST_DROP_TARGET_CLSID ${VELQUIST_DROP_TARGET_CLSID})
  set(CPACK_VELQUIST_ICON ${CMAKE_SOURCE_DIR}/app/icons/velquist.ico)
  list(PREPEND CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
  # The installer's own file name, set when CPack runs the NSIS generator.
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/nsis/generator-settings.cmake)
else()
  set(CPACK_GENERATOR DEB)
  # velquist_<version>_<architecture>.deb
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Velquist turns the photos of a trip into one web page that shows every
photo on a map, where it was taken, in the order it was taken. It reads the
GPS position and capture time of each photo and saves the page beside them.
.
The package holds the window (velquist), which takes photos from its dialog,
from the file manager's Open With and from drops, and the command-line
program (velquist-cli).")
  # The Qt and C++ libraries from what the programs link; xdg-open opens the finished page.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
  # Directories as Debian has them, whatever the builder's umask.
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  # Every Debian package carries its copyright and its change log.
  include(GNUInstallDirs)
  find_program(VELQUIST_GZIP gzip REQUIRED)
  set(debian_docs ${CMAKE_BINARY_DIR}/debian-docs)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${debian_docs}/changelog @ONLY)
  add_custom_command(OUTPUT ${debian_docs}/changelog.gz
    COMMAND ${VELQUIST_GZIP} -9nkf ${debian_docs}/changelog
    DEPENDS ${debian_docs}/changelog)
  add_custom_target(debian_changelog ALL DEPENDS ${debian_docs}/changelog.gz)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${debian_docs}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
endif()

include(CPack)
