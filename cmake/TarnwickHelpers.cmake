# Shared build rules: warnings, sanitizers, run paths, deliverables and tests.

set(TARNWICK_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(TARNWICK_WERROR)
  list(APPEND TARNWICK_WARNINGS -Werror)
endif()

# Three of the undefined-behaviour checks stay off: they guard every member access and pointer
# step, so they doubled the instrumented code and put a record with a relocated pointer in .data
# for each site (125 MB in Core.yx, 58 000 pages written by the dynamic linker at every start of a
# browser), while what they find is found otherwise here: a null member access faults under the
# address sanitizer, a misaligned access is no fault on this processor, and a pointer stepped out
# of its object is reported by the address sanitizer where it is used. The dynamic-type check on
# casts and calls (vptr), which nothing else catches, stays on.
if(TARNWICK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=alignment,null,pointer-overflow
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Links go through mold or lld when one is installed (scripts/setup installs lld): the test
# programs and Core.yx link several times faster than with the default linker, which stays the
# fall-back. The choice is kept in the cache; TARNWICK_LINKER= (empty) forces the default.
if(NOT DEFINED CACHE{TARNWICK_LINKER})
  include(CheckLinkerFlag)
  set(linker "")
  foreach(candidate mold lld)
    check_linker_flag(CXX "-fuse-ld=${candidate}" TARNWICK_LINKER_${candidate}_WORKS)
    if(TARNWICK_LINKER_${candidate}_WORKS)
      set(linker ${candidate})
      break()
    endif()
  endforeach()
  if(linker)
    message(STATUS "Linking with ${linker}")
  else()
    message(WARNING "Neither mold nor lld links here; linking with the default linker, which is slower (scripts/setup installs lld)")
  endif()
  set(TARNWICK_LINKER "${linker}" CACHE STRING "The linker for -fuse-ld (mold or lld), empty for the compiler's default")
endif()
if(TARNWICK_LINKER)
  add_link_options(-fuse-ld=${TARNWICK_LINKER})
endif()

# The fuzz build: every library carries libFuzzer's coverage hooks and the sanitizers, so that
# the targets under fuzz/ (which link libFuzzer itself) see the code they reach. Undefined
# behaviour stops the process, so that the fuzzer reports it as a finding.
if(TARNWICK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers: the headers that most units of a target include, parsed once for the
# target instead of once for each unit (a unit of a test spends most of its parsing on gtest and
# the platform's headers). Angle brackets keep the checkout's path out of the generated header,
# so that the compiler cache still matches between the session's checkout and CI's clone. A
# target of a few units would spend more on its header than it saves.
option(TARNWICK_PCH "Precompile the headers that most units include" ON)
set(TARNWICK_PCH_MIN_SOURCES 4)
set(TARNWICK_PCH_STD <algorithm> <atomic> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread>
  <unordered_map> <utility> <vector>)
set(TARNWICK_PCH_PLATFORM <platform/utf16.h> <platform/kernel.h> <platform/user.h> <platform/gdi.h>)
set(TARNWICK_PCH_CORE <core_library/ValueObjects.h> <core_library/ServiceLookup.h> <core_library/HResultGuard.h>)
set(TARNWICK_PCH_TEST <gtest/gtest.h> <platform/testing/ScopedPlatformRoot.h> <platform/testing/TestWindow.h>)

#   tarnwick_precompile(TARGET [CORE] [TEST]): the standard library's and the platform's headers,
#   with core_library's interfaces (CORE) and gtest with the test toolkit (TEST).
function(tarnwick_precompile target)
  cmake_parse_arguments(P "CORE;TEST" "" "" ${ARGN})
  if(NOT TARNWICK_PCH)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS TARNWICK_PCH_MIN_SOURCES)
    return()
  endif()
  set(headers ${TARNWICK_PCH_STD} ${TARNWICK_PCH_PLATFORM})
  if(P_CORE)
    list(APPEND headers ${TARNWICK_PCH_CORE})
  endif()
  if(P_TEST)
    list(APPEND headers ${TARNWICK_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Unity build: a target's units compiled in batches, each batch one unit that includes its
# members, so that the headers, the templates they instantiate and the debug information of
# their inline functions are compiled once per batch instead of once per unit (the tests' gtest
# and gmock code most of all). A batch names its members by their path in the checkout, found
# through -iquote, so that its text, like the compile lines, is the same in every checkout and
# the compiler cache still matches between the session's checkout and CI's clone. Editing a
# member recompiles its batch: TARNWICK_UNITY=OFF compiles each unit alone. unity_batches.py
# keeps units that declare the same file-level name in different batches; a unit that cannot
# share a batch for a reason it does not see (Xlib's macros, say) is tarnwick_unity_alone. The
# batches are made when CMake runs: after an edit that gives a unit a name another unit of its
# batch already has, run CMake again (or rename the helper).
option(TARNWICK_UNITY "Compile the units of each target in batches" OFF)
set(TARNWICK_UNITY_BATCH_SIZE 8 CACHE STRING "Units in one batch of a unity build")
set(TARNWICK_UNITY_BATCHER ${CMAKE_CURRENT_LIST_DIR}/unity_batches.py)
if(TARNWICK_UNITY)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # A change to the batching lays the batches out again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARNWICK_UNITY_BATCHER})
endif()

function(tarnwick_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(members)
  set(kept)
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    # Headers, C units and units generated into the build folder stay as they are.
    if(NOT path MATCHES "\\.cpp$" OR relative MATCHES "^\\.\\./")
      list(APPEND kept ${source})
      continue()
    endif()
    # A unit with flags of its own keeps them by compiling alone.
    set(alone OFF)
    foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${path} ${property})
      if(value)
        set(alone ON)
      endif()
    endforeach()
    if(alone)
      list(APPEND kept ${source})
    else()
      list(APPEND members ${relative})
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${TARNWICK_UNITY_BATCHER} ${CMAKE_SOURCE_DIR} ${binary_dir}/${target}_unity
            ${TARNWICK_UNITY_BATCH_SIZE} ${members}
    OUTPUT_VARIABLE batch_files
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The unity batches of ${target} could not be written")
  endif()
  # The members leave the target's own list (a unit listed in two targets of a folder stays
  # whole in the other); the batch's depfile still rebuilds it when a member changes.
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
  # A member is not the batch's main file, so GCC takes its file-local types for a header's.
  target_compile_options(${target} PRIVATE "SHELL:-iquote ${CMAKE_SOURCE_DIR}" $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Units that compile alone in a unity build: their file-local names (in anonymous namespaces)
# or macros meet another unit's in a batch.
function(tarnwick_unity_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Code that works a pixel at a time (drawing, blending, composing, scaling pictures, reading the
# test screen) is compiled a little optimised in the sanitised debug build as well: unoptimised,
# each pixel costs a call to a small function or lambda, and the display tests spent most of a
# busy machine's time there. The sanitizers stay on; other builds keep their own level.
function(tarnwick_pixel_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# Our own code: warnings (as errors in dev) and the version numbers the program reports.
function(tarnwick_code target)
  if(TARNWICK_UNITY)
    # At the end of the target's folder, when all its sources are known.
    # (A deferred call reads its arguments when it runs, so the name goes in now.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL tarnwick_unity_batches [[${target}]])")
  endif()
  target_compile_options(${target} PRIVATE ${TARNWICK_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    TARNWICK_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    TARNWICK_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    TARNWICK_VERSION_PATCH=${PROJECT_VERSION_PATCH})
endfunction()

# A library or program of the installation folder: finds its neighbours through $ORIGIN.
function(tarnwick_deliverable target)
  tarnwick_code(${target})
  set_target_properties(${target} PROPERTIES
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN"
    RUNTIME_OUTPUT_DIRECTORY ${TARNWICK_BIN_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${TARNWICK_BIN_DIR})
endfunction()

# A loadable module ("<name>.yx") of the installation folder.
function(tarnwick_module target output_name)
  tarnwick_deliverable(${target})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".yx" OUTPUT_NAME ${output_name})
endfunction()

# A test executable of one component, outside the installation folder, run by CTest as a few
# entries rather than one process per test: starting a process under the sanitizers costs more
# than most tests, and one process shows the tests that depend on another's leftovers. The
# entries are the binary's gtest shards ("<name>.shard<i>", SHARDS of them, one when not given),
# so that a large binary still spreads over the parallel run; gtest deals the tests out to the
# shards by their index, one after another. Each shard runs its tests in one process, in the
# binary's order, or in CI in an order shuffled from the seed that scripts/test prints (gtest
# reads GTEST_SHUFFLE and GTEST_RANDOM_SEED from the environment).
# CORE adds core_library's interfaces to the precompiled headers, for tests that link it.
#   tarnwick_test(NAME platform_tests LABEL tarnwick_platform [SHARDS 4] [CORE] SOURCES ... LIBRARIES ...)
function(tarnwick_test)
  # The UI language follows the locale; tests read the Japanese of the system's own texts unless
  # they choose another, whatever the locale of the machine that runs them.
  set(tarnwick_test_locale "LC_ALL=;LC_MESSAGES=;LANG=ja_JP.UTF-8")
  cmake_parse_arguments(T "CORE" "NAME;LABEL;SHARDS" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  tarnwick_code(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE tarnwick_platform_testing ${T_LIBRARIES} GTest::gtest GTest::gmock)
  if(T_CORE)
    tarnwick_precompile(${T_NAME} TEST CORE)
  else()
    tarnwick_precompile(${T_NAME} TEST)
  endif()
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TARNWICK_TEST_DIR}
    BUILD_RPATH "${TARNWICK_BIN_DIR};$ORIGIN")
  math(EXPR last "${T_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    add_test(NAME ${T_NAME}.shard${number} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}.shard${number} PROPERTIES
      LABELS ${T_LABEL}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index};${tarnwick_test_locale}")
  endforeach()
endfunction()

# One area of Core: the folder's sources as one static library, linked by the Core module and by
# the area's tests (its tests/ folder, when there is one). Areas below it come as DEPENDS; the
# area's headers are reached by name from the areas above it. An area laid out in sub-areas
# (its DEPS file's areas line) names them as FOLDERS: their sources, at any depth, are the
# library's, and its headers are reached by the sub-area's path ("base/LegacyHelpers.h").
#   tarnwick_core_area(NAME widget DEPENDS core_services [FOLDERS sub-areas...] [LIBRARIES outside libraries...])
function(tarnwick_core_area)
  cmake_parse_arguments(A "" "NAME" "DEPENDS;FOLDERS;LIBRARIES" ${ARGN})
  set(target core_${A_NAME})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder ${A_FOLDERS})
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${target} STATIC ${sources})
  tarnwick_code(${target})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_DEPENDS} core_library tarnwick_platform PRIVATE ${A_LIBRARIES})
  tarnwick_precompile(${target} CORE)
  set_property(GLOBAL APPEND PROPERTY TARNWICK_CORE_AREAS ${target})
  if(TARNWICK_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endfunction()

# The tests of one area of Core: the sources of its tests/ folder in one test program, labelled
# Core, linked with the area's library.
#   tarnwick_core_area_tests(NAME widget [SHARDS 2] [LIBRARIES ...])
function(tarnwick_core_area_tests)
  cmake_parse_arguments(T "" "NAME;SHARDS" "LIBRARIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tarnwick_test(NAME core_${T_NAME}_tests LABEL Core SHARDS ${T_SHARDS} CORE
    SOURCES ${sources} LIBRARIES core_${T_NAME} ${T_LIBRARIES})
endfunction()

# A fuzz target: fuzz/<NAME>.cpp, whose LLVMFuzzerTestOneInput reads what the LIBRARIES hold.
# The fuzz preset links it with libFuzzer, which explores; every build with tests links it with
# the replay driver of fuzz/replay/, which runs each seed and reproducer once, so that CI
# replays them with the product it has already built instead of building it again with clang.
# Both programs are fuzz/<NAME> in their build folder.
#   tarnwick_fuzz_target(NAME WideJsonFuzz LIBRARIES core_library [INCLUDES folder...])
function(tarnwick_fuzz_target)
  cmake_parse_arguments(F "" "NAME" "LIBRARIES;INCLUDES" ${ARGN})
  add_executable(${F_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/${F_NAME}.cpp)
  tarnwick_code(${F_NAME})
  if(TARNWICK_FUZZ)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${F_NAME} PRIVATE tarnwick_fuzz_replay)
  endif()
  target_include_directories(${F_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${F_INCLUDES})
  target_link_libraries(${F_NAME} PRIVATE tarnwick_platform ${F_LIBRARIES})
  set_target_properties(${F_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
    BUILD_RPATH "${TARNWICK_BIN_DIR}")
  set_property(GLOBAL APPEND PROPERTY TARNWICK_FUZZ_TARGETS ${F_NAME})
endfunction()
