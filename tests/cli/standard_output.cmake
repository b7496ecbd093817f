# The installed tool's standard output on a full disk (/dev/full), closed
# (>&-) and on a pipe whose reader has gone: one line on standard error
# naming what was not written and the system's reason, exit status 1.
# Run with -DCLI=... -DSAMPLE=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CLI} export --format cal ${SAMPLE} ${WORK}/sample.cal RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "export --format cal failed")
endif()
set(shown "The VCGT values could not be shown")
set(exported "The VCGT values could not be exported")
set(compared "The comparison could not be shown")
set(help "The help could not be shown")
# Each case: the subject of the line, then the arguments (';' in a case is ',').
set(cases
  "${shown},show,${SAMPLE}"
  "${shown},show,--json,${SAMPLE}"
  "${exported},export,${SAMPLE},-"
  "${exported},export,--encoding,utf-8,${SAMPLE},-"
  "${exported},export,--format,cal,${SAMPLE},-"
  "${exported},export,--format,cal,${WORK}/sample.cal,-"
  "${compared},diff,${SAMPLE},${WORK}/sample.cal"
  "${compared},diff,--json,${SAMPLE},${WORK}/sample.cal"
  "${help},--help"
  "${help},--help-all"
  "${help},show,--help"
  "The version could not be shown,--version")
set(line_end ", standard output could not be written.")
function(expect_one_line what rc err subject reason)
  if(NOT rc EQUAL 1 OR NOT err STREQUAL "-: ${subject}${line_end} (${reason})\n")
    message(FATAL_ERROR "${what}: exit ${rc}, standard error:\n${err}")
  endif()
endfunction()
foreach(case ${cases})
  string(REPLACE "," ";" args "${case}")
  list(POP_FRONT args subject)
  execute_process(COMMAND ${CLI} ${args} OUTPUT_FILE /dev/full RESULT_VARIABLE rc ERROR_VARIABLE err)
  expect_one_line("${args} >/dev/full" "${rc}" "${err}" "${subject}" "No space left on device")
  execute_process(COMMAND sh -c "exec \"$0\" \"$@\" >&-" ${CLI} ${args} RESULT_VARIABLE rc ERROR_VARIABLE err)
  expect_one_line("${args} >&-" "${rc}" "${err}" "${subject}" "Bad file descriptor")
  # A pipe whose reading end is closed before the tool starts: no race with a
  # reader that goes away.
  execute_process(COMMAND perl -e "pipe(R, W); close R; open(STDOUT, '>&', W); exec @ARGV" ${CLI} ${args}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  expect_one_line("${args} | (closed)" "${rc}" "${err}" "${subject}" "Broken pipe")
endforeach()
# With standard output closed, a file the tool writes must not take its
# descriptor: the export is whole and nothing else lands in it.
execute_process(COMMAND sh -c "exec \"$0\" \"$@\" >&-" ${CLI} export ${SAMPLE} ${WORK}/closed.csv
                RESULT_VARIABLE rc ERROR_VARIABLE err)
execute_process(COMMAND ${CLI} export ${SAMPLE} ${WORK}/open.csv)
file(SHA256 ${WORK}/closed.csv closed)
file(SHA256 ${WORK}/open.csv open)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT closed STREQUAL open)
  message(FATAL_ERROR "export with standard output closed: exit ${rc}, '${err}'")
endif()
file(REMOVE_RECURSE ${WORK})
