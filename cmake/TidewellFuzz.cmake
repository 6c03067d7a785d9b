# Coverage-guided fuzzing with GCC and clang's libFuzzer runtime
# (libclang-rt-14-dev). libFuzzer's own trace-pc hook refuses to run, so it is
# weakened in a private copy of the archive and our shim takes its place.

set(TIDEWELL_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz target runs under CTest")
set(_coverage_flags -fsanitize-coverage=trace-pc,trace-cmp)

find_file(LIBFUZZER_ARCHIVE libclang_rt.fuzzer-x86_64.a
          PATHS /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux /usr/lib/clang/14/lib/linux
          NO_DEFAULT_PATH REQUIRED)
set(_libfuzzer_copy "${CMAKE_BINARY_DIR}/libfuzzer_gcc.a")
add_custom_command(OUTPUT "${_libfuzzer_copy}"
                   COMMAND objcopy --weaken-symbol=__sanitizer_cov_trace_pc "${LIBFUZZER_ARCHIVE}" "${_libfuzzer_copy}"
                   DEPENDS "${LIBFUZZER_ARCHIVE}" VERBATIM)
add_custom_target(tidewell_libfuzzer_copy DEPENDS "${_libfuzzer_copy}")
add_library(tidewell_libfuzzer STATIC IMPORTED GLOBAL)
set_target_properties(tidewell_libfuzzer PROPERTIES IMPORTED_LOCATION "${_libfuzzer_copy}")
add_dependencies(tidewell_libfuzzer tidewell_libfuzzer_copy)

add_library(tidewell_fuzz_shim OBJECT "${PROJECT_SOURCE_DIR}/tests/support/fuzz/CoverageShim.cpp")
add_library(tidewell_fuzz_fallback OBJECT "${PROJECT_SOURCE_DIR}/tests/support/fuzz/CoverageFallback.cpp")
add_library(tidewell_fuzz_driver OBJECT "${PROJECT_SOURCE_DIR}/tests/support/fuzz/FuzzDriver.cpp")
target_include_directories(tidewell_fuzz_driver PUBLIC "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(tidewell_fuzz_driver PRIVATE tidewell_platform_logging tidewell_flags)

# tidewell_fuzz_instrument(<library> [SOURCES <files under src, or absolute>...])
# Instruments a library so the fuzzer sees which of its branches an input
# reaches: all of it, or only the named sources, which spares recompiling the
# library's heavy units that no target fuzzes. Weak do-nothing hooks go into the
# library too, so that the ordinary tests that link it still link without a
# fuzzer runtime.
function(tidewell_fuzz_instrument target)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES REPLACE "^([^/])" "${PROJECT_SOURCE_DIR}/src/\\1")
    set_property(SOURCE ${ARG_SOURCES} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${_coverage_flags})
  else()
    target_compile_options(${target} PRIVATE ${_coverage_flags})
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:tidewell_fuzz_fallback>)
endfunction()

# tidewell_fuzz_target(<name> SOURCES <files>... DEPENDS <targets>... [MAX_LEN <bytes>])
# A target defines tidewell::fuzzing::fuzzOneInput (support/fuzz/FuzzDriver.h).
# Registers a CTest entry that fuzzes for TIDEWELL_FUZZ_SECONDS from the seed
# corpus in tests/fuzz/corpus/<name>, if there is one. The entry's seed is fixed,
# so the gate does not draw a new exploration on every run; longer runs with a
# fresh seed are started by hand (see the README). MAX_LEN lets inputs grow past
# libFuzzer's default of the largest seed or 4 KB.
function(tidewell_fuzz_target name)
  cmake_parse_arguments(ARG "" "MAX_LEN" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:tidewell_fuzz_shim> $<TARGET_OBJECTS:tidewell_fuzz_driver>)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_options(${name} PRIVATE ${_coverage_flags})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} tidewell_libfuzzer tidewell_flags)
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
  file(MAKE_DIRECTORY "${work}")
  set(seeds "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  set(corpora "${work}")
  if(EXISTS "${seeds}")
    list(APPEND corpora "${seeds}")
  endif()
  # Without -len_control=0 libFuzzer lengthens its inputs so slowly that a
  # bounded run never reaches the long ones.
  set(options -seed=1 -len_control=0 -max_total_time=${TIDEWELL_FUZZ_SECONDS} -rss_limit_mb=2048
              -print_final_stats=1)
  if(ARG_MAX_LEN)
    list(APPEND options -max_len=${ARG_MAX_LEN})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${options} ${corpora})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
