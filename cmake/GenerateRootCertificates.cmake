# Script mode: writes OUTPUT, a C++ source holding every *.crt of DIRECTORY as
# one PEM text. Each certificate goes in as bytes, so no text in a certificate
# can end the literal early.
file(GLOB certificates "${DIRECTORY}/*.crt")
list(SORT certificates)
set(bytes "")
foreach(certificate IN LISTS certificates)
  file(READ "${certificate}" content HEX)
  string(APPEND bytes "${content}0a")
endforeach()
string(LENGTH "${bytes}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," array "${bytes}")
string(REGEX REPLACE "(([^,]*,){24})" "\\1\n" array "${array}")
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from ${DIRECTORY}; do not edit.
#include \"sync/client/sync/root_certificates.h\"

namespace tidewell::sync {
namespace {
constexpr char pem[${byte_count}] = {
${array}
};
}  // namespace

std::string_view root_certificates_pem() { return {pem, sizeof pem}; }

}  // namespace tidewell::sync
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
