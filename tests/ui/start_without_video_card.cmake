# The program's first window maps nothing of the video card: neither its
# module nor the libraries only the back ends need, which the Video Card
# window or a command loads when first asked. The dynamic loader's own
# record of every file it opens tells. Run with -DRAMPOLO=... -DSAMPLE=...
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files QT_QPA_PLATFORM=offscreen
                        ${RAMPOLO} --self-test ${SAMPLE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE loaded)
if(NOT rc EQUAL 0 OR NOT out MATCHES "window shown")
  message(FATAL_ERROR "--self-test: exit ${rc}, '${out}'")
endif()
# libxcb itself comes with Qt's own libraries; its RandR extension only with the back ends.
foreach(file rampolo-video-card libxcb-randr)
  if(loaded MATCHES "file=[^ ]*${file}")
    string(REGEX MATCH "[^\n]*file=[^ ]*${file}[^\n]*" line "${loaded}")
    message(FATAL_ERROR "loaded at start: ${line}")
  endif()
endforeach()
