# Shared compile settings for every target of the project.
if(MSVC)
  # /W4 covers shadowing (C4456-C4459), narrowing (C4244, C4267) and signed/unsigned equality
  # (C4389); /permissive- holds to the standard as -Wpedantic does. Off by default and turned
  # on here: conversions that may lose data (C4242, C4254), signed/unsigned conversions (C4365)
  # and ordering comparisons (C4388). MSVC has no counterpart of -Wold-style-cast.
  set(VELQUIST_WARNINGS /W4 /permissive- /w14242 /w14254 /w14365 /w14388)
else()
  set(VELQUIST_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                        -Wold-style-cast)
endif()

if(VELQUIST_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELQUIST_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(VELQUIST_FUZZ)
  # Coverage for every library the fuzzers link; the fuzzers themselves add -fsanitize=fuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(velquist_target_defaults target)
  target_compile_options(${target} PRIVATE ${VELQUIST_WARNINGS})
  # -Werror or /WX, as the compiler spells it.
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ${VELQUIST_WERROR})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# velquist_add_test(NAME SOURCES src... [LIBS lib...] [ENVIRONMENT VAR=value...])
# A GoogleTest executable registered with CTest, one CTest entry per test case.
function(velquist_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velquist_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(TARGET wine_prefix)
    # Test discovery after the build already runs the program under wine.
    add_dependencies(${name} wine_prefix)
  endif()
  set(environment
    "VELQUIST_SOURCE_DIR=${VELQUIST_TEST_SOURCE_DIR}" "VELQUIST_BIN_DIR=${VELQUIST_TEST_BIN_DIR}"
    ${ARG_ENVIRONMENT})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}")
endfunction()
