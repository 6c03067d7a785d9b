# Root certificates compiled into the program, so the sync connection trusts the
# public Mozilla set whatever the machine it runs on has installed.
#
# The source is Debian's ca-certificates package, taken from its Mozilla folder
# rather than /etc/ssl/certs/ca-certificates.crt: the latter also carries any
# authority the build machine's administrator added locally, and a private CA of
# one machine must never be trusted by every copy of the program built there.

set(TIDEWELL_ROOT_CERTIFICATES_DIR "/usr/share/ca-certificates/mozilla"
    CACHE PATH "Folder of PEM root certificates compiled into the sync client")

include(TidewellEmbedFiles)

# tidewell_compile_root_certificates(<target>)
# Adds a generated source defining tidewell::sync::root_certificates_pem().
function(tidewell_compile_root_certificates target)
  file(GLOB certificates CONFIGURE_DEPENDS "${TIDEWELL_ROOT_CERTIFICATES_DIR}/*.crt")
  if(NOT certificates)
    message(FATAL_ERROR "No root certificates in ${TIDEWELL_ROOT_CERTIFICATES_DIR} (install ca-certificates)")
  endif()
  list(SORT certificates)
  tidewell_embed_files(${target} FUNCTION tidewell::sync::root_certificates_pem
                       HEADER sync/client/sync/root_certificates.h INPUTS ${certificates})
endfunction()
