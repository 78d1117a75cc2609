# The shared table of signed release folders: made fresh by a test before the tests that read
# it (the verifier library's in either build, ovsign's natively), never committed.
set(OV_SIGNED_CASES_DIR ${CMAKE_BINARY_DIR}/signed-cases)
add_test(NAME signed_cases_setup
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_signed_cases.sh ${OV_SIGNED_CASES_DIR})
ov_tool_test_properties(signed_cases_setup)
set_tests_properties(signed_cases_setup PROPERTIES FIXTURES_SETUP signed_cases)

if(TARGET unit_crypto_tests)
  set(props ${CMAKE_CURRENT_BINARY_DIR}/unit_crypto_tests_fixtures.cmake)
  file(WRITE ${props}
       "foreach(test IN LISTS unit_crypto_tests_TESTS)\n"
       "  if(test MATCHES \"^SignedCases\\\\.\")\n"
       "    set_tests_properties(\"\${test}\" PROPERTIES FIXTURES_REQUIRED signed_cases)\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endif()
