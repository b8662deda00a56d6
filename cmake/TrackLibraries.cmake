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
# amplification are upstream there): its three library sources with the configuration its own
# build writes for Windows. Its CMake project is not entered: it would include CPack and so
# rewrite this project's package configuration.
FetchContent_Declare(velquist_expat
  URL ${VELQUIST_DEBIAN_POOL}/e/expat/expat_2.7.1.orig.tar.gz
  URL_HASH SHA256=85372797ff0673a8fc4a6be16466bb5a0ca28c0dcf3c6f7ac1686b4a3ba2aabb
  DOWNLOAD_EXTRACT_TIMESTAMP ON)
FetchContent_GetProperties(velquist_expat)
if(NOT velquist_expat_POPULATED)
  FetchContent_Populate(velquist_expat)
endif()
set(velquist_expat_lib ${velquist_expat_SOURCE_DIR}/expat/lib)
set(velquist_expat_config ${CMAKE_BINARY_DIR}/expat-config)
file(WRITE ${velquist_expat_config}/expat_config.h.new [=[
#ifndef EXPAT_CONFIG_H
#define EXPAT_CONFIG_H 1
#define BYTEORDER 1234
#define HAVE_STDINT_H
#define HAVE_STDLIB_H
#define HAVE_STRING_H
#define XML_CONTEXT_BYTES 1024
#define XML_DTD
#define XML_GE 1
#define XML_NS
#endif
]=])
configure_file(${velquist_expat_config}/expat_config.h.new ${velquist_expat_config}/expat_config.h
               COPYONLY)
add_library(velquist_expat STATIC ${velquist_expat_lib}/xmlparse.c ${velquist_expat_lib}/xmlrole.c
                                  ${velquist_expat_lib}/xmltok.c)
target_include_directories(velquist_expat PRIVATE ${velquist_expat_config})
target_include_directories(velquist_expat SYSTEM PUBLIC ${velquist_expat_lib})
target_compile_definitions(velquist_expat PUBLIC XML_STATIC)
add_library(velquist::expat ALIAS velquist_expat)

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
