# rampolo's command line as a user meets it without any display, or with one
# that nobody serves: --help and --version answer, anything else says in one
# line that there is no display, or which one does not answer.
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

# A display nobody serves (its socket and its lock file absent), where Qt's
# xcb platform would abort: the X server is named in one line, status 1, as
# rampolo-cli names it. The command line's -platform and -display are Qt's,
# and win over the environment; another platform never asks the X server.
set(free 79)
while(EXISTS /tmp/.X11-unix/X${free} OR EXISTS /tmp/.X${free}-lock)
  math(EXPR free "${free} + 1")
endwhile()
math(EXPR other "${free} + 1")
set(unserved ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM --unset=XDG_SESSION_TYPE
             DISPLAY=:${free})
set(case_default ${unserved} ${RAMPOLO})
set(case_xcb_beside_wayland ${unserved} QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-9 ${RAMPOLO})
set(case_platform_option ${unserved} QT_QPA_PLATFORM=offscreen ${RAMPOLO} -platform xcb)
set(case_display_option ${unserved} DISPLAY=:${other} QT_QPA_PLATFORM=xcb ${RAMPOLO} --display :${free})
foreach(case default xcb_beside_wayland platform_option display_option)
  execute_process(COMMAND ${case_${case}} ${SAMPLE} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err STREQUAL "rampolo: cannot connect to the X server :${free}\n")
    message(FATAL_ERROR "${case}, a display nobody serves: exit ${rc}, '${err}'")
  endif()
endforeach()
execute_process(COMMAND ${unserved} QT_QPA_PLATFORM=offscreen ${RAMPOLO} --self-test ${SAMPLE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^self-test: platform offscreen, window shown")
  message(FATAL_ERROR "offscreen beside a display nobody serves: exit ${rc}, '${out}', '${err}'")
endif()
