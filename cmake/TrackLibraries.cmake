# The libraries the track readers stand on: expat (XML, streaming, the reference parser with
# its own guards against entity expansion; MIT), RapidJSON (JSON by SAX events, header-only;
# MIT) and minizip over zlib (the zip container, streamed entry by entry; zlib licence).
# Linux takes Debian's packages (scripts/install-deps.sh). For mingw-w64 Debian packages zlib
# alone (libz-mingw-w64-dev); expat and minizip are built here from Debian's own source
# tarballs, pinned by SHA-256, and RapidJSON's headers are the ones rapidjson-dev installed.
# Defines the targets velquist::expat, velquist::rapidjson and velquist::minizip.

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELQUIST_EXPAT REQUIRED IMPORTED_TARGET GLOBAL expat)
  pkg_check_modules(VELQUIST_MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
  add_library(velquist::expat ALIAS PkgConfig::VELQUIST_EXPAT)
  add_library(velquist::minizip ALIAS PkgConfig::VELQUIST_MINIZIP)
  find_path(VELQUIST_RAPIDJSON_INCLUDE_DIR rapidjson/reader.h REQUIRED)
  add_library(velquist_rapidjson INTERFACE)
  target_include_directories(velquist_rapidjson SYSTEM INTERFACE ${VELQUIST_RAPIDJSON_INCLUDE_DIR})
  add_library(velquist::rapidjson ALIAS velquist_rapidjson)
  return()
endif()

include(FetchContent)
set(VELQUIST_DEBIAN_POOL "http://deb.debian.org/debian/pool/main" CACHE STRING
    "Where the Windows build fetches the sources of its libraries")

# expat from Debian 13's source (its fixes of 2.6 and 2.7 against large tokens and entity
# amplification are upstream there), built static with nothing else of its tree.
set(EXPAT_BUILD_TOOLS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_FUZZERS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_PKGCONFIG OFF CACHE BOOL "" FORCE)
set(EXPAT_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(EXPAT_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
FetchContent_Declare(velquist_expat
  URL ${VELQUIST_DEBIAN_POOL}/e/expat/expat_2.7.1.orig.tar.gz
  URL_HASH SHA256=85372797ff0673a8fc4a6be16466bb5a0ca28c0dcf3c6f7ac1686b4a3ba2aabb
  SOURCE_SUBDIR expat
  DOWNLOAD_EXTRACT_TIMESTAMP ON
  SYSTEM)
FetchContent_MakeAvailable(velquist_expat)
add_library(velquist::expat ALIAS expat)

# minizip as Debian 12 ships it; only its reading half is built.
FetchContent_Declare(velquist_minizip
  URL ${VELQUIST_DEBIAN_POOL}/m/minizip/minizip_1.1.orig.tar.xz
  URL_HASH SHA256=7d8da446d3b6799e7851f077a66551a46b80fc3de708549e79dbd3e49e842ba1
  DOWNLOAD_EXTRACT_TIMESTAMP ON)
FetchContent_GetProperties(velquist_minizip)
if(NOT velquist_minizip_POPULATED)
  FetchContent_Populate(velquist_minizip)
endif()
find_package(ZLIB REQUIRED)
add_library(velquist_minizip STATIC ${velquist_minizip_SOURCE_DIR}/unzip.c
                                    ${velquist_minizip_SOURCE_DIR}/ioapi.c)
target_include_directories(velquist_minizip SYSTEM PUBLIC ${velquist_minizip_SOURCE_DIR})
target_link_libraries(velquist_minizip PUBLIC ZLIB::ZLIB)
add_library(velquist::minizip ALIAS velquist_minizip)

# RapidJSON is header-only: its headers serve the Windows build as they are, seen through a
# folder that holds them alone (not the host's whole include folder).
find_path(VELQUIST_RAPIDJSON_HOST_DIR rapidjson/reader.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH)
if(NOT VELQUIST_RAPIDJSON_HOST_DIR)
  message(FATAL_ERROR "RapidJSON headers not found (scripts/install-deps.sh installs rapidjson-dev)")
endif()
set(velquist_rapidjson_dir ${CMAKE_BINARY_DIR}/rapidjson-include)
file(MAKE_DIRECTORY ${velquist_rapidjson_dir})
file(CREATE_LINK ${VELQUIST_RAPIDJSON_HOST_DIR}/rapidjson ${velquist_rapidjson_dir}/rapidjson
     SYMBOLIC)
add_library(velquist_rapidjson INTERFACE)
target_include_directories(velquist_rapidjson SYSTEM INTERFACE ${velquist_rapidjson_dir})
add_library(velquist::rapidjson ALIAS velquist_rapidjson)
