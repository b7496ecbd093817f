# Manual pages made at build time by help2man from a program's own help and
# version: the page says what the program says, and changes with it.
# Compressed as Debian installs manual pages.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(HELP2MAN help2man REQUIRED)
  find_program(GZIP gzip REQUIRED)
endif()

# rampolo_manual_page(TARGET HELP_OPTION): TARGET.1.gz from `TARGET HELP_OPTION`
# and `TARGET --version`, installed to share/man/man1.
function(rampolo_manual_page target help_option)
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    # No display is needed for the help: the desktop program answers it
    # before it looks for one.
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            ${HELP2MAN} --no-info --no-discard-stderr --section=1 --help-option=${help_option}
            "--name=${RAMPOLO_DESCRIPTION}" --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${GZIP} -n -9 -f ${page}
    DEPENDS ${target}
    COMMENT "Manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_manual_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
