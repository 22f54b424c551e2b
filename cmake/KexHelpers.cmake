# Small helpers shared by the folders: one GoogleTest binary per suite folder,
# one program per benchmark and per fuzz target.
include_guard(GLOBAL)

# kex_see_all_layers(<target>): tests, benchmarks and fuzz targets stand
# above every layer and may reach a layer's internal headers too.
function(kex_see_all_layers target)
  target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()

# kex_add_test(<name> LABELS <label>... SOURCES <file>... [LIBS <target>...])
# Builds a GoogleTest binary linked with libkex and registers every test case
# with ctest under the given labels (unit, db, conformance, gui).
function(kex_add_test name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kex_see_all_layers(${name})
  target_compile_options(${name} PRIVATE ${KEX_WARNINGS})
  target_link_libraries(${name} PRIVATE kex kex_testsupport GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  # A test that hangs ends after 15 minutes instead of holding up the run.
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT 900
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# kex_add_bench(<name> SOURCES <file>... [LIBS <target>...])
function(kex_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  kex_see_all_layers(${name})
  target_compile_options(${name} PRIVATE ${KEX_WARNINGS})
  target_link_libraries(${name} PRIVATE kex benchmark::benchmark ${B_LIBS})
endfunction()

# kex_add_fuzz(<name> SOURCES <file>... [LIBS <target>...])
# A libFuzzer target; built only by a clang configuration with KEX_BUILD_FUZZ.
function(kex_add_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  kex_see_all_layers(${name})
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

# kex_stage_headers(<layer> <dir> <internal-headers>)
# Builds the two include roots of a layer under the build tree, each holding
# links to the layer's headers as <layer>/<header>: "public" with the headers
# the layers above may include, "private" with all of them, for the layer's
# own sources. A layer sees only its own folder and the public roots of the
# layers it stands on, so an include that runs up a layer, or into another
# layer's internals, fails with "<layer>/<header>: No such file or directory".
function(kex_stage_headers layer dir internal)
  string(REPLACE "/" "_" id ${layer})
  set(stage ${PROJECT_BINARY_DIR}/layers/${id})
  file(REMOVE_RECURSE ${stage})
  file(MAKE_DIRECTORY ${stage}/public/${layer} ${stage}/private/${layer})
  file(GLOB headers RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*.h)
  foreach(h ${internal})
    if(NOT h IN_LIST headers)
      message(FATAL_ERROR "layer ${layer}: internal header ${h} does not exist")
    endif()
  endforeach()
  foreach(h ${headers})
    file(CREATE_LINK ${dir}/${h} ${stage}/private/${layer}/${h} SYMBOLIC)
    if(NOT h IN_LIST internal)
      file(CREATE_LINK ${dir}/${h} ${stage}/public/${layer}/${h} SYMBOLIC)
    endif()
  endforeach()
  set(KEX_STAGE ${stage} PARENT_SCOPE)
endfunction()

# kex_layer_headers(<target> <scope> <layer>...): the public include roots of
# the given layers (and of what they stand on) for a target.
function(kex_layer_headers target scope)
  foreach(layer ${ARGN})
    string(REPLACE "/" "_" id ${layer})
    target_link_libraries(${target} ${scope} kex_${id}_headers)
  endforeach()
endfunction()

# kex_add_layer(<layer> SOURCES <file>... [DEPENDS <layer>...]
#               [INTERNAL <header>...] [LIBS <target>...] [STANDALONE])
# One layer of libkex: an object library compiled against its own headers and
# the public headers of the layers it DEPENDS on (which must be declared
# first), linked into the one shared libkex with its outside LIBS. The
# interface target kex_<layer>_headers carries its public include root for
# the layers above. STANDALONE makes a static library of its own instead,
# kept out of libkex (the Qt adapters, which libkex must not depend on).
function(kex_add_layer layer)
  cmake_parse_arguments(L "STANDALONE" "" "SOURCES;DEPENDS;INTERNAL;LIBS" ${ARGN})
  string(REPLACE "/" "_" id ${layer})
  kex_stage_headers(${layer} ${CMAKE_CURRENT_SOURCE_DIR} "${L_INTERNAL}")

  add_library(kex_${id}_headers INTERFACE)
  target_include_directories(kex_${id}_headers INTERFACE ${KEX_STAGE}/public)
  kex_layer_headers(kex_${id}_headers INTERFACE ${L_DEPENDS})

  if(L_STANDALONE)
    add_library(kex_${id} STATIC ${L_SOURCES})
  else()
    add_library(kex_${id} OBJECT ${L_SOURCES})
  endif()
  target_include_directories(kex_${id} PRIVATE ${KEX_STAGE}/private)
  kex_layer_headers(kex_${id} PRIVATE ${L_DEPENDS})
  target_compile_options(kex_${id} PRIVATE ${KEX_WARNINGS})
  set_target_properties(kex_${id} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(L_STANDALONE)
    target_link_libraries(kex_${id} PUBLIC kex_${id}_headers ${L_LIBS} PRIVATE $<LINK_ONLY:kex>)
  else()
    target_link_libraries(kex_${id} PRIVATE ${L_LIBS})
    target_link_libraries(kex PUBLIC kex_${id}_headers PRIVATE kex_${id})
  endif()
endfunction()
