# Sets `var` to the soname of the shared library `library` (a path, as
# find_package gives it), read from the file itself: the name the dynamic
# linker would look for, for a library opened at run time.
function(tolvi_library_soname var library)
  get_filename_component(_real "${library}" REALPATH)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${_real}"
                  OUTPUT_VARIABLE _dump ERROR_QUIET RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0 OR NOT _dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
    message(FATAL_ERROR "No soname found in ${_real}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
