# Installs the build into a temporary prefix and checks every file and the
# desktop metadata. Run with -DBUILD=... -DPREFIX=...
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
include(GNUInstallDirs)
set(expected
  bin/rampolo-cli
  ${CMAKE_INSTALL_LIBDIR}/rampolo/rampolo
  ${CMAKE_INSTALL_LIBDIR}/rampolo/rampolo.html
  ${CMAKE_INSTALL_LIBDIR}/rampolo/help-main.png
  ${CMAKE_INSTALL_LIBDIR}/rampolo/help-curves.png
  ${CMAKE_INSTALL_LIBDIR}/rampolo/help-difference.png
  ${CMAKE_INSTALL_LIBDIR}/rampolo/help-video-card.png
  ${CMAKE_INSTALL_LIBDIR}/rampolo/rampolo-video-card.so
  ${CMAKE_INSTALL_LIBDIR}/rampolo/rampolo-wlroots.so
  share/applications/io.rampolo.Rampolo.desktop
  share/metainfo/io.rampolo.Rampolo.metainfo.xml
  share/icons/hicolor/scalable/apps/io.rampolo.Rampolo.svg
  ${CMAKE_INSTALL_MANDIR}/man1/rampolo-cli.1.gz
  ${CMAKE_INSTALL_MANDIR}/man1/rampolo.1.gz
  share/bash-completion/completions/rampolo-cli
  lib/systemd/user/rampolo-keep.service)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/io.rampolo.Rampolo.png)
endforeach()
foreach(f ${expected})
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
# The keeper's user unit is shipped for `systemctl --user enable`, finding
# rampolo-cli on systemd's own search path (so systemd-analyze, which looks
# there, cannot check it in this prefix; the keeper test checks the copy
# keep --install writes).
file(READ ${PREFIX}/lib/systemd/user/rampolo-keep.service unit)
if(NOT unit MATCHES "\nExecStart=rampolo-cli keep\n" OR NOT unit MATCHES "WantedBy=graphical-session.target")
  message(FATAL_ERROR "the keeper's unit:\n${unit}")
endif()
if(NOT IS_SYMLINK ${PREFIX}/bin/rampolo)
  message(FATAL_ERROR "bin/rampolo is not a symbolic link")
endif()
file(REAL_PATH ${PREFIX}/bin/rampolo target)
file(REAL_PATH ${PREFIX}/${CMAKE_INSTALL_LIBDIR}/rampolo/rampolo program)
if(NOT target STREQUAL program)
  message(FATAL_ERROR "bin/rampolo points to ${target}")
endif()
execute_process(COMMAND desktop-file-validate ${PREFIX}/share/applications/io.rampolo.Rampolo.desktop
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net ${PREFIX}/share/metainfo/io.rampolo.Rampolo.metainfo.xml
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
# "Open with": the entry claims ICC profiles, so once the desktop database
# is built a file manager finds Rampolo for them.
execute_process(COMMAND update-desktop-database ${PREFIX}/share/applications RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "update-desktop-database: ${out}")
endif()
file(READ ${PREFIX}/share/applications/mimeinfo.cache cache)
if(NOT cache MATCHES "application/vnd.iccprofile=io.rampolo.Rampolo.desktop;")
  message(FATAL_ERROR "mimeinfo.cache does not offer Rampolo for ICC profiles:\n${cache}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${PREFIX}/share XDG_DATA_HOME=${PREFIX}/home-data
                        XDG_CONFIG_HOME=${PREFIX}/home-config XDG_CONFIG_DIRS=${PREFIX}/config XDG_CURRENT_DESKTOP=
                        xdg-mime query default application/vnd.iccprofile
                RESULT_VARIABLE rc OUTPUT_VARIABLE handler ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT handler STREQUAL "io.rampolo.Rampolo.desktop\n")
  message(FATAL_ERROR "xdg-mime query default application/vnd.iccprofile: '${handler}' ${out}")
endif()
execute_process(COMMAND ${PREFIX}/bin/rampolo-cli --version OUTPUT_VARIABLE version)
if(NOT version STREQUAL "rampolo-cli 1.2.0.0\n")
  message(FATAL_ERROR "installed rampolo-cli says: ${version}")
endif()
# The back ends' libraries are mapped only where their session is: the
# desktop program names none of them (its video-card module carries them),
# rampolo-cli not Wayland's, which comes with the wlroots module.
function(needed_libraries file out)
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf -d ${file} failed")
  endif()
  string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" entries "${dynamic}")
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()
set(backend_libraries libxcb libxcb-randr libwayland-client libffi libsystemd libdbus)
foreach(program ${CMAKE_INSTALL_LIBDIR}/rampolo/rampolo bin/rampolo-cli)
  needed_libraries(${PREFIX}/${program} needed)
  foreach(library ${backend_libraries})
    if(needed MATCHES "\\[${library}\\.so")
      message(FATAL_ERROR "${program} needs ${library} at start: ${needed}")
    endif()
  endforeach()
endforeach()
needed_libraries(${PREFIX}/${CMAKE_INSTALL_LIBDIR}/rampolo/rampolo-wlroots.so needed)
if(NOT needed MATCHES "libwayland-client")
  message(FATAL_ERROR "the wlroots module does not name libwayland-client: ${needed}")
endif()
# The installed rampolo-cli finds the installed module: what it says of a
# compositor that is not there comes from the module itself.
execute_process(COMMAND ${CMAKE_COMMAND} -E env RAMPOLO_VIDEO_CARD=wlroots WAYLAND_DISPLAY=${PREFIX}/no-compositor
                        ${PREFIX}/bin/rampolo-cli displays
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT err MATCHES "cannot connect to the Wayland compositor ${PREFIX}/no-compositor")
  message(FATAL_ERROR "installed rampolo-cli with the wlroots back end says: ${out}${err}")
endif()
# The manual pages render without a complaint from groff and say what the
# programs' help says: every form of every command, and the options.
foreach(page rampolo-cli rampolo)
  execute_process(COMMAND sh -c "gzip -dc \"$0\" | groff -man -Tascii -ww -P-cbou"
                          ${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/${page}.1.gz
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE complaints)
  if(NOT rc EQUAL 0 OR NOT complaints STREQUAL "" OR NOT text MATCHES "\nSYNOPSIS\n.*\nOPTIONS\n")
    message(FATAL_ERROR "man ${page}: exit ${rc}, groff says '${complaints}':\n${text}")
  endif()
  set(${page}_text "${text}")
endforeach()
foreach(expected "rampolo-cli show [--json] --output NAME" "rampolo-cli reset [--output NAME]"
                 "rampolo-cli export:" "--encoding {utf-16le,utf-8}" "Exit status: 0 success" "RAMPOLO_VIDEO_CARD")
  string(FIND "${rampolo-cli_text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "man rampolo-cli does not say '${expected}':\n${rampolo-cli_text}")
  endif()
endforeach()
if(NOT rampolo_text MATCHES "rampolo \\[options\\] \\[FILE\\]" OR NOT rampolo_text MATCHES "--version")
  message(FATAL_ERROR "man rampolo:\n${rampolo_text}")
endif()
# The completion, sourced as bash-completion sources it, offers the commands,
# a command's options and an option's values.
set(complete [[
source "$1"
offer() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _rampolo_cli; echo "${COMPREPLY[*]}"; }
[ "$(complete -p rampolo-cli)" = "complete -o default -F _rampolo_cli rampolo-cli" ] || exit 1
offer "$2" ""
offer "$2" d
offer "$2" --v
offer "$2" export --
offer "$2" export --encoding ""
offer "$2" diff --json --o
]])
execute_process(COMMAND bash -c "${complete}" complete ${PREFIX}/share/bash-completion/completions/rampolo-cli
                        ${PREFIX}/bin/rampolo-cli
                RESULT_VARIABLE rc OUTPUT_VARIABLE offered ERROR_VARIABLE err)
set(expected "show export diff displays verify apply reset assign keep night\ndiff displays\n--version\n"
             "--encoding --format --to --output --help\nutf-16le utf-8\n--output\n")
string(CONCAT expected ${expected})
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT offered STREQUAL expected)
  message(FATAL_ERROR "bash completion offers:\n${offered}${err}\nexpected:\n${expected}")
endif()
file(REMOVE_RECURSE ${PREFIX})
