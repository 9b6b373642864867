# Writes the desktop entry from its template with the executable's absolute
# path in every Exec line, quoted as the Desktop Entry Specification asks when
# the path holds anything but plain characters.
function(tolvi_write_desktop_entry template output executable)
  set(_exec "${executable}")
  if(NOT _exec MATCHES "^[A-Za-z0-9/._+,:=@-]+$")
    # The quoting rule: inside double quotes, \ " ` $ take a backslash ...
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    string(REPLACE "\"" "\\\"" _exec "${_exec}")
    string(REPLACE "`" "\\`" _exec "${_exec}")
    string(REPLACE "$" "\\$" _exec "${_exec}")
    set(_exec "\"${_exec}\"")
    # ... and then the string rule doubles every backslash once more.
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
  endif()
  # A literal percent sign is written twice (field codes start with one).
  string(REPLACE "%" "%%" _exec "${_exec}")
  set(TOLVI_EXEC "${_exec}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()
