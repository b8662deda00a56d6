# Shared compile settings for every target of the project.
set(VELQUIST_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)

if(VELQUIST_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELQUIST_FUZZ)
  # Coverage for every library the fuzzers link; the fuzzers themselves add -fsanitize=fuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(velquist_target_defaults target)
  target_compile_options(${target} PRIVATE ${VELQUIST_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# velquist_add_test(NAME SOURCES src... [LIBS lib...])
# A GoogleTest executable registered with CTest, one CTest entry per test case.
function(velquist_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velquist_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  if(TARGET wine_prefix)
    # Test discovery after the build already runs the program under wine.
    add_dependencies(${name} wine_prefix)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELQUIST_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELQUIST_BIN_DIR=${VELQUIST_BIN_DIR}")
endfunction()
