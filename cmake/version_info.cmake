# The executables' version resource: file and product version from OV_VERSION, the texts from
# the company settings and, for FileDescription, the edition's title from the edition table.

if(NOT OV_VERSION MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$")
  message(FATAL_ERROR "OV_VERSION must be four numbers separated by dots (3.0.0.17), not '${OV_VERSION}'")
endif()
foreach(part IN ITEMS 1 2 3 4)
  if(CMAKE_MATCH_${part} GREATER 65535)
    message(FATAL_ERROR "OV_VERSION '${OV_VERSION}': each number must be at most 65535")
  endif()
endforeach()
string(REPLACE "." "," OV_VERSION_COMMAS "${OV_VERSION}")

# Adds the version resource to `target`. The texts are written by a helper compiled for the build
# machine from the edition table itself, so the description cannot drift from the window's title.
function(ov_add_version_info target)
  set(dir ${CMAKE_BINARY_DIR}/generated/version)
  set(header ${dir}/version_strings.h)
  set(script ${dir}/version_info.rc)
  if(NOT TARGET ov_version_strings)
    set(tool ${dir}/version_strings_host)
    set(tool_sources ${CMAKE_SOURCE_DIR}/tools/version_info/version_strings_main.cpp
        ${CMAKE_SOURCE_DIR}/installer/edition_profile.cpp ${CMAKE_SOURCE_DIR}/net/posix/ansi.cpp
        ${CMAKE_SOURCE_DIR}/net/unicode.cpp)
    add_custom_command(
      OUTPUT ${tool}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${OV_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -Werror -I${CMAKE_SOURCE_DIR} -o ${tool} ${tool_sources}
      DEPENDS ${tool_sources}
      COMMENT "Compiling the version-text helper for the build machine"
      VERBATIM)
    add_custom_command(
      OUTPUT ${header}
      COMMAND ${tool} ${OV_EDITION} ${header} "OV_COMPANY_NAME=${OV_COMPANY_NAME}"
              "OV_PRODUCT_NAME=${OV_PRODUCT_NAME}" "OV_LEGAL_COPYRIGHT=${OV_LEGAL_COPYRIGHT}"
      DEPENDS ${tool}
      COMMENT "Writing the texts of the version resource"
      VERBATIM)
    add_custom_target(ov_version_strings DEPENDS ${header})
    configure_file(${CMAKE_SOURCE_DIR}/app/version_info.rc.in ${script} @ONLY)
  endif()
  target_sources(${target} PRIVATE ${script})
  target_include_directories(${target} PRIVATE ${dir})
  add_dependencies(${target} ov_version_strings)
  set_source_files_properties(${script} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${header})
endfunction()
