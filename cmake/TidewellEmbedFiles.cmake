# tidewell_embed_files(<target> FUNCTION <namespace::name> HEADER <header> INPUTS <file>...)
# Adds a generated source defining FUNCTION, declared in HEADER as returning a
# std::string_view, to hold the INPUTS' bytes as built.
function(tidewell_embed_files target)
  cmake_parse_arguments(ARG "" "FUNCTION;HEADER" "INPUTS" ${ARGN})
  string(REGEX REPLACE "^.*::" "" name "${ARG_FUNCTION}")
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/generated/${name}.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND "${CMAKE_COMMAND}" -D "OUTPUT=${generated}" -D "FUNCTION=${ARG_FUNCTION}" -D "HEADER=${ARG_HEADER}"
            -D "INPUTS=${ARG_INPUTS}" -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake"
    DEPENDS ${ARG_INPUTS} "${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake"
    COMMENT "Building in ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
endfunction()
