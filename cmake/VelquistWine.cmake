# Windows programs built on Linux run under wine: as CMake's cross-compiling emulator for the
# tests (and for the test discovery of GoogleTest), and by hand through <build>/wine-run.sh.
if(NOT VELQUIST_WINE)
  find_program(VELQUIST_WINE NAMES wine wine64)
endif()
find_program(VELQUIST_WINESERVER NAMES wineserver PATHS /usr/lib/wine)
if(NOT VELQUIST_WINE OR NOT VELQUIST_WINESERVER)
  message(STATUS "wine not found: the Windows programs build, but their tests cannot run here "
                 "(scripts/install-deps.sh --test installs wine)")
  return()
endif()

set(VELQUIST_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(VELQUIST_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${VELQUIST_WINE_RUN}
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELQUIST_WINE_RUN})
# Under wine the Linux file system is drive Z:.
set(VELQUIST_TEST_SOURCE_DIR Z:${CMAKE_SOURCE_DIR})
set(VELQUIST_TEST_BIN_DIR Z:${VELQUIST_BIN_DIR})

# The prefix is made once, before any test program runs: its first start takes seconds and
# would otherwise happen inside whichever test (or test discovery) came first, several at once.
set(wine_make_prefix ${CMAKE_BINARY_DIR}/wine-prefix.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-prefix.sh.in ${wine_make_prefix}
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
add_custom_command(
  OUTPUT ${VELQUIST_WINE_PREFIX}/.velquist-ready
  COMMAND ${wine_make_prefix}
  DEPENDS ${wine_make_prefix} ${VELQUIST_WINE_RUN}
  COMMENT "Making the wine prefix for the Windows tests"
  VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS ${VELQUIST_WINE_PREFIX}/.velquist-ready)

# The programs that show windows run on an X server of their own, with a prefix of their own
# (made on first use, inside that server).
find_program(VELQUIST_XVFB_RUN xvfb-run)
if(VELQUIST_XVFB_RUN)
  set(VELQUIST_WINE_GUI_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix-gui)
  set(VELQUIST_WINE_GUI_RUN ${CMAKE_BINARY_DIR}/wine-gui-run.sh)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-gui-run.sh.in ${VELQUIST_WINE_GUI_RUN}
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE
                 @ONLY)
else()
  message(STATUS "xvfb-run not found: the Windows window's driver test cannot run here "
                 "(scripts/install-deps.sh --test installs xvfb)")
endif()
