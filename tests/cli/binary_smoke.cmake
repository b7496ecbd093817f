execute_process(COMMAND ${CLI} show ${SAMPLE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "rampolo-cli show exited with ${rc}")
endif()
if(NOT out MATCHES "Gamma \\[128\\]  red 1.44  green 1.65  blue 2.19")
  message(FATAL_ERROR "unexpected output:\n${out}")
endif()
execute_process(COMMAND ${CLI} show /nonexistent.icc RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err STREQUAL "/nonexistent.icc: Could not open the selected Profile file! (No such file or directory)\n")
  message(FATAL_ERROR "missing profile: exit ${rc}, '${err}'")
endif()
# The JSON, read by a parser nobody here wrote: Python's, which refuses what
# is not JSON; the documented keys in their order, and the read-out's gammas.
execute_process(COMMAND ${CLI} show --json ${SAMPLE} OUTPUT_VARIABLE json RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "rampolo-cli show --json exited with ${rc}")
endif()
execute_process(COMMAND ${CLI} show --json ${SAMPLE} COMMAND python3 -c [[
import json, sys
d = json.loads(sys.stdin.read())
assert list(d) == ["path", "form", "values", "gamma", "midpoint"], list(d)
assert d["form"] == {"type": "table", "channels": 3, "entries": 256, "entrySize": 2}, d["form"]
assert d["midpoint"] == {"red": "1.44", "green": "1.65", "blue": "2.19"}, d["midpoint"]
for channel in ("red", "green", "blue"):
    assert len(d["values"][channel]) == 256 and len(d["gamma"][channel]) == 256
    assert d["gamma"][channel][0] is None and d["gamma"][channel][255] is None
    assert str(d["gamma"][channel][128]) == str(float(d["midpoint"][channel])), channel
]] RESULT_VARIABLE parsed ERROR_VARIABLE why)
if(NOT parsed EQUAL 0)
  message(FATAL_ERROR "show --json read by Python: ${why}\n${json}")
endif()
