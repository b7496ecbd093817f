# rampolo's command line as a user meets it without any display: --help and
# --version answer, anything else says in one line that there is no display.
# Run with -DRAMPOLO=... -DSAMPLE=...
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)

execute_process(COMMAND ${no_display} ${RAMPOLO} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "rampolo 1.2.0.0\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "--version: exit ${rc}, '${out}', '${err}'")
endif()

execute_process(COMMAND ${no_display} ${RAMPOLO} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\\[FILE\\]" OR NOT out MATCHES "--version" OR NOT err STREQUAL "")
  message(FATAL_ERROR "--help: exit ${rc}, '${out}', '${err}'")
endif()

execute_process(COMMAND ${no_display} ${RAMPOLO} ${SAMPLE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^rampolo: no display to show the window on .*rampolo-cli[^\n]*\n$")
  message(FATAL_ERROR "no display: exit ${rc}, '${err}'")
endif()

execute_process(COMMAND ${no_display} ${RAMPOLO} a.icc b.icc RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "one profile at a time")
  message(FATAL_ERROR "two files: exit ${rc}, '${err}'")
endif()
