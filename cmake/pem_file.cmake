# Reads the PEM file a build setting names into `out_var`. The configure fails when the file does
# not hold `marker` (what it must be: `what` names it in the message), and runs again when the
# file changes.
function(ov_read_pem out_var file marker setting what)
  file(READ ${file} pem)
  if(NOT pem MATCHES "${marker}")
    message(FATAL_ERROR "${setting}: ${file} holds no ${what}")
  endif()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  set(${out_var} "${pem}" PARENT_SCOPE)
endfunction()
