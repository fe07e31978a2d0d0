# Small helpers shared by every directory's CMakeLists.txt.

include(GoogleTest OPTIONAL)

# kvx_add_test(<name> SOURCES <src...> [LIBS <lib...>] [LABELS <label...>])
# One GoogleTest executable, registered as one ctest entry (label "unit" unless
# given). With KVX_TEST_LABELS set, only tests carrying one of them register.
function(kvx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(KVX_TEST_LABELS)
    set(wanted FALSE)
    foreach(l IN LISTS T_LABELS)
      if(l IN_LIST KVX_TEST_LABELS)
        set(wanted TRUE)
      endif()
    endforeach()
    if(NOT wanted)
      return()
    endif()
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  # Tests sit above every layer and may include any header of the tree.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600)
endfunction()

# kvx_add_bench(<name> SOURCES <src...> [LIBS <lib...>])
function(kvx_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# kvx_add_fuzz(<name> SOURCES <src...> [LIBS <lib...>] [CORPUS <dir>])
# With KVX_FUZZ (clang) this is a libFuzzer binary. Otherwise the same entry
# point is linked with a replay driver and registered as a test that feeds it
# every file of its seed corpus, so the ordinary suites exercise the target.
function(kvx_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT KVX_FUZZ AND KVX_TEST_LABELS AND NOT "fuzz" IN_LIST KVX_TEST_LABELS)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(KVX_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(F_CORPUS)
      add_test(NAME ${name}_replay COMMAND ${name} ${F_CORPUS})
      set_tests_properties(${name}_replay PROPERTIES LABELS "unit;fuzz" TIMEOUT 600)
    endif()
  endif()
endfunction()

# kvx_layer_headers(<target> <dir>)
# Makes the headers of source directory <dir> includable as "<dir>/name.h" by
# <target> and by whatever links it, and by nothing else: the include root is
# a directory of the build tree holding only a link to <dir>. The project root
# itself is on no include path, so a layer that includes a header of a layer
# it does not link fails to compile.
function(kvx_layer_headers target dir)
  set(root ${CMAKE_BINARY_DIR}/layers/${dir})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
