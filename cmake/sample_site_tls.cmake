# The sample site is served over HTTPS with a test CA of this build folder: the sample-site
# variant of the installer (app/sample-site/Instalador.exe) pins that CA and nothing else.
# The product's own Instalador.exe never carries it.
#
# OV_SAMPLE_SITE_CA_CERT names the CA to pin; when empty, a Windows build that is not a release
# build makes one once under <build>/sample-site-tls (tools/sample_site/make_site_tls.sh) and
# hands it on to the release build of the sample-site variant, so both trust the same CA.
set(OV_SAMPLE_SITE_CA_CERT "" CACHE FILEPATH
    "PEM file of the test CA the sample-site installer pins (empty: made in the build folder)")
set(OV_SAMPLE_SITE_TLS_DIR ${CMAKE_BINARY_DIR}/sample-site-tls)
set(OV_SAMPLE_SITE_CA_PEM "")
if(NOT WIN32)
  return()
endif()

set(sample_site_ca ${OV_SAMPLE_SITE_CA_CERT})
if(NOT sample_site_ca AND NOT OV_RELEASE_BUILD)
  find_program(OV_OPENSSL openssl REQUIRED)
  execute_process(COMMAND sh ${CMAKE_SOURCE_DIR}/tools/sample_site/make_site_tls.sh
                          ${OV_SAMPLE_SITE_TLS_DIR}
                  RESULT_VARIABLE made ERROR_VARIABLE made_error)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "making the sample site's test CA failed: ${made_error}")
  endif()
  set(sample_site_ca ${OV_SAMPLE_SITE_TLS_DIR}/ca.pem)
endif()
if(sample_site_ca)
  ov_read_pem(OV_SAMPLE_SITE_CA_PEM ${sample_site_ca} "-----BEGIN CERTIFICATE-----"
              OV_SAMPLE_SITE_CA_CERT "PEM certificate")
  set(OV_SAMPLE_SITE_CA_FILE ${sample_site_ca})
endif()
