# The build that ships (win32-release preset): small, stripped and reproducible, so that two
# builds of one commit give the same bytes whoever builds them and wherever.
if(NOT OV_RELEASE_BUILD)
  return()
endif()
if(NOT WIN32)
  message(FATAL_ERROR "OV_RELEASE_BUILD is the Windows program; configure it with the win32-release preset")
endif()
if(NOT OV_ALLOW_PLACEHOLDERS)
  ov_refuse_placeholders()
endif()

# Each function and datum in its own section, so that the linker drops what nothing calls.
add_compile_options(-ffunction-sections -fdata-sections)
# No build folder in the program: source and build paths are written relative. The build folder
# usually lies inside the source folder; the compiler applies the last matching map first.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=" "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
# Unused sections dropped, symbols stripped, and no link time in the PE header.
add_link_options(-Wl,--gc-sections -s -Wl,--no-insert-timestamp)
