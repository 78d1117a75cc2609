# Settings whose defaults are stand-ins (the reserved .example domain, zero telephone numbers):
# good for tests and the sample site, never for a program handed to customers.
set(OV_PLACEHOLDER_SETTINGS "")

# A cache setting `name` whose `default` is a placeholder.
macro(ov_placeholder_setting name default doc)
  set(${name} "${default}" CACHE STRING "${doc}")
  list(APPEND OV_PLACEHOLDER_SETTINGS ${name})
  set(OV_PLACEHOLDER_DEFAULT_${name} "${default}")
endmacro()

# Stops the configuration, naming every placeholder setting that still holds its placeholder or
# an address in the .example domain, which no customer can reach.
function(ov_refuse_placeholders)
  set(kept "")
  foreach(name IN LISTS OV_PLACEHOLDER_SETTINGS)
    if("${${name}}" STREQUAL "${OV_PLACEHOLDER_DEFAULT_${name}}" OR "${${name}}" MATCHES "\\.example([/:@]|$)")
      list(APPEND kept ${name})
    endif()
  endforeach()
  if(kept)
    list(JOIN kept ", " names)
    message(FATAL_ERROR
        "A release build needs the real server and contacts, but ${names} still hold placeholder "
        "values. Set each one (for example -DOV_BASE_URL=http://files.example.com/instalador/ "
        "with your own host; for scripts/release, an environment variable of the same name), or "
        "configure with -DOV_ALLOW_PLACEHOLDERS=ON for a test build that must not be published.")
  endif()
endfunction()
