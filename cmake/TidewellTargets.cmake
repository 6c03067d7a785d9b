# Shared flags and the helpers every subsystem uses to declare its targets.
# Sources are found by folder, so adding a file needs no edit here.

add_library(tidewell_flags INTERFACE)
target_compile_options(tidewell_flags INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                -Wold-style-cast -Wcast-align -Woverloaded-virtual
                                                # GCC 12 mistakes Asio's recycling coroutine frame allocator
                                                # for a mismatched new/delete pair; AddressSanitizer still
                                                # reports a real mismatch when it runs.
                                                -Wno-mismatched-new-delete)

if(TIDEWELL_ODR_CHECK)
  # Only link-time optimisation sees every unit's types at once, so only it can
  # report one name defined two ways. LLVM's linker cannot load GCC's LTO
  # plugin, and archives of LTO objects need GCC's archiver for their index.
  # A warning, not an error: GCC 12 also reports coroutine frames (types named
  # "...Frame") whose compiler temporaries differ from unit to unit.
  add_compile_options(-flto=auto -Wodr)
  add_link_options(-flto=auto -fuse-linker-plugin -fuse-ld=bfd -Wodr)
  set(CMAKE_AR gcc-ar)
  set(CMAKE_RANLIB gcc-ranlib)
else()
  # LLVM's linker links the large sanitized executables in a quarter of the time
  # GNU ld takes.
  add_link_options(-fuse-ld=lld)
endif()

if(TIDEWELL_SANITIZERS)
  list(JOIN TIDEWELL_SANITIZERS "," _tidewell_sanitize)
  add_compile_options(-fsanitize=${_tidewell_sanitize} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_tidewell_sanitize})
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    # Sanitized tests run much faster with light optimisation. Line tables are
    # all a sanitizer's report needs to name file and line; full debug
    # information only slows compiling and linking.
    add_compile_options(-O1 -g1)
    # The executables hold most of a sanitized tree; their debug sections
    # compressed take a third less disk, and a build machine with a full disk
    # fails the whole run. Compressing every object too would cost more time than
    # the little disk it saves.
    add_link_options(-gz)
    if(NOT "thread" IN_LIST TIDEWELL_SANITIZERS)
      # Every test case starts its executable anew, and a position-independent
      # one spends most of its start applying millions of relocations.
      # ThreadSanitizer wants position-independent executables.
      add_link_options(-no-pie)
    endif()
  endif()
endif()

# tidewell_compile_as_one_unit(<target>)
# A target's files share most of their headers, so compiled as one unit they
# build in a fraction of the time; -DCMAKE_UNITY_BUILD=OFF compiles them one by
# one. Files with compile options of their own are compiled alone.
function(tidewell_compile_as_one_unit target)
  if(NOT DEFINED CMAKE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
  # That warning is for internal types in headers that several units share; a
  # unit includes each file once.
  target_compile_options(${target} PRIVATE $<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>)
endfunction()

# tidewell_unoptimised_when_sanitized(<files>...)
# Beast's composed operations instantiated for coroutines take minutes to
# optimise under the sanitizers; unoptimised, such a file builds in a fraction.
function(tidewell_unoptimised_when_sanitized)
  if(TIDEWELL_SANITIZERS)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-O0;-g1")
  endif()
endfunction()

# tidewell_library(<name> DIRECTORY <dir under src> [DEPENDS <targets>...])
function(tidewell_library name)
  cmake_parse_arguments(ARG "" "DIRECTORY" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${ARG_DIRECTORY}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE tidewell_flags)
    tidewell_compile_as_one_unit(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# tidewell_test_compile_options(<target>)
# What the test executables, and the headers they precompile together, are
# compiled with beyond the libraries' flags.
function(tidewell_test_compile_options target)
  # GLib's flags bring -pthread to some test executables; a precompiled header
  # serves only units whose flags define the same macros.
  target_compile_options(${target} PRIVATE -pthread)
  if(TIDEWELL_SANITIZERS AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    # The tests' own code gains nothing from the libraries' light
    # optimisation, and unoptimised it compiles in two thirds of the time.
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if("undefined" IN_LIST TIDEWELL_SANITIZERS)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# tidewell_test(<name> DIRECTORY <dir under tests> [EXCLUDE <subdirs>...] [DEPENDS <targets>...])
# One GoogleTest executable per subsystem; each test suite is its own CTest entry.
# EXCLUDE leaves out subfolders whose tests need a harness of their own.
function(tidewell_test name)
  cmake_parse_arguments(ARG "" "DIRECTORY" "EXCLUDE;DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${ARG_DIRECTORY}/*.cpp")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/${ARG_DIRECTORY}/${excluded}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main tidewell_flags)
  target_precompile_headers(${name} REUSE_FROM tidewell_test_headers)
  tidewell_compile_as_one_unit(${name})
  tidewell_test_compile_options(${name})
  set(environment "TZ=UTC;LC_ALL=C.UTF-8")
  if("thread" IN_LIST TIDEWELL_SANITIZERS)
    # In each test's own environment, so that every way of running it agrees.
    list(APPEND environment "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan-suppressions.txt")
  endif()
  # One CTest entry per test suite: a suite runs in one process, which spares
  # starting a sanitized executable for every test case. The suites are listed
  # once the executable is built; until then CTest shows it as not built. A
  # suite passes or fails by its exit code alone: GoogleTest prints "0 tests"
  # passed for a suite whose cases all failed as well as for one whose cases
  # all skipped, so reading that line would hide failures.
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND "${CMAKE_COMMAND}" -D "EXECUTABLE=$<TARGET_FILE:${name}>" -D "OUTPUT=${suites}"
                             -P "${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake"
                     BYPRODUCTS "${suites}"
                     VERBATIM)
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake" CONTENT "\
if(EXISTS [==[${suites}]==])
  include([==[${suites}]==])
  foreach(suite IN LISTS suites)
    add_test(\"\${suite}\" [==[$<TARGET_FILE:${name}>]==] \"--gtest_filter=\${suite}.*\")
    set_tests_properties(\"\${suite}\" PROPERTIES WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
                         ENVIRONMENT [==[${environment}]==])
  endforeach()
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
endfunction()

# tidewell_benchmark(<name> SOURCES <files>... [DEPENDS <targets>...] [RUN_UNDER <command>...]
#                    [SMOKE_FILTER <regex>])
# With the tests, each benchmark also runs once under CTest for the least time
# it can, so that none stops building or running unnoticed; RUN_UNDER names the
# wrapper it needs (a session bus, a Secret Service), and SMOKE_FILTER the
# cases that stand for all when each case is slow. Figures come from the
# release build.
function(tidewell_benchmark name)
  cmake_parse_arguments(ARG "" "SMOKE_FILTER" "SOURCES;DEPENDS;RUN_UNDER" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark_main tidewell_flags)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/bench")
  tidewell_compile_as_one_unit(${name})
  if(TIDEWELL_BUILD_TESTS)
    # A smoke run measures nothing, so it is compiled as the tests are.
    tidewell_test_compile_options(${name})
    # Only the smallest of the 1x, 4x, 16x, 64x and 128x sizes: the larger ones
    # take minutes under the sanitizers and run the same code.
    if(NOT ARG_SMOKE_FILTER)
      set(ARG_SMOKE_FILTER "-[/:](4|16|64|128|4000|16000)(/|$)")
    endif()
    add_test(NAME bench.${name} COMMAND ${ARG_RUN_UNDER} "$<TARGET_FILE:${name}>" --benchmark_min_time=0.000001
                                        "--benchmark_filter=${ARG_SMOKE_FILTER}")
    # A benchmark that cannot run reports an error and still exits with 0. A
    # fixture's parts that outlive the frame they were made in show only with
    # the sanitizer's fake stack. TIDEWELL_BENCH_SMOKE makes the measuring
    # loops take a few samples and the idle ones measure a second (SmokeRun.h).
    set_tests_properties(bench.${name} PROPERTIES LABELS bench
                         ENVIRONMENT "TZ=UTC;LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_stack_use_after_return=1;TIDEWELL_BENCH_SMOKE=1"
                         FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endfunction()
