# Script mode: writes OUTPUT, a C++ source defining FUNCTION (a qualified name
# declared in HEADER) to return the bytes of every file in INPUTS, each followed
# by a line break. Each file goes in as bytes, so no text in it can end the
# literal early.
set(bytes "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" content HEX)
  string(APPEND bytes "${content}0a")
endforeach()
string(LENGTH "${bytes}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," array "${bytes}")
string(REGEX REPLACE "(([^,]*,){24})" "\\1\n" array "${array}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${FUNCTION}")
set(namespace "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
file(WRITE "${OUTPUT}.tmp" "// Generated at build time; do not edit.
#include \"${HEADER}\"

namespace ${namespace} {
namespace {
constexpr char bytes[${byte_count}] = {
${array}
};
}  // namespace

std::string_view ${name}() { return {bytes, sizeof bytes}; }

}  // namespace ${namespace}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
