# Small helpers shared by the folders: one GoogleTest binary per suite folder,
# one program per benchmark and per fuzz target.
include_guard(GLOBAL)

# kex_add_test(<name> LABELS <label>... SOURCES <file>... [LIBS <target>...])
# Builds a GoogleTest binary linked with libkex and registers every test case
# with ctest under the given labels (unit, db, conformance, gui).
function(kex_add_test name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${KEX_WARNINGS})
  target_link_libraries(${name} PRIVATE kex kex_testsupport GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# kex_add_bench(<name> SOURCES <file>... [LIBS <target>...])
function(kex_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${KEX_WARNINGS})
  target_link_libraries(${name} PRIVATE kex benchmark::benchmark ${B_LIBS})
endfunction()

# kex_add_fuzz(<name> SOURCES <file>... [LIBS <target>...])
# A libFuzzer target; built only by a clang configuration with KEX_BUILD_FUZZ.
function(kex_add_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE kex ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY KEX_FUZZ_TARGETS ${name})
endfunction()

# kex_add_subdirs(<dir>...): adds the folders that exist, so that a folder
# joins the build by being created.
function(kex_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
