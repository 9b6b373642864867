# Every catalogue ("core", "app") is compiled from all the Linguist files of its
# folder for one language (translations/<catalogue>/*_<lang>.ts), so areas of the
# code keep their texts in files of their own. The .qm files are compiled into
# the target as resources under :/tolvi/i18n/<catalogue>/<lang>.qm.
function(tolvi_add_catalogue target catalogue)
  get_target_property(_lrelease Qt6::lrelease IMPORTED_LOCATION)
  set(_dir "${CMAKE_SOURCE_DIR}/translations/${catalogue}")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/i18n/${catalogue}")
  foreach(lang en ko)
    file(GLOB _ts CONFIGURE_DEPENDS "${_dir}/*_${lang}.ts")
    set(_qm "${_out}/${lang}.qm")
    if(_ts)
      add_custom_command(OUTPUT "${_qm}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}"
        COMMAND ${_lrelease} -silent ${_ts} -qm "${_qm}"
        DEPENDS ${_ts} VERBATIM)
    else()
      # A language with no texts yet still has its folder: lookups give the keys.
      add_custom_command(OUTPUT "${_qm}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}"
        COMMAND ${_lrelease} -silent "${CMAKE_SOURCE_DIR}/cmake/empty.ts" -qm "${_qm}"
        DEPENDS "${CMAKE_SOURCE_DIR}/cmake/empty.ts" VERBATIM)
    endif()
    list(APPEND _qms "${_qm}")
  endforeach()
  set_source_files_properties(${_qms} PROPERTIES GENERATED TRUE)
  add_custom_target(${target}_${catalogue}_qm DEPENDS ${_qms})
  qt_add_resources(${target} "${target}_${catalogue}_i18n" PREFIX "/tolvi/i18n/${catalogue}"
    BASE "${_out}" FILES ${_qms})
  add_dependencies(${target} ${target}_${catalogue}_qm)
endfunction()
