# `cmake --install BUILD --prefix P` with DESTDIR=STAGE: every file lands
# under STAGE/P, except the autostart entry of a system prefix, which goes to
# STAGE/etc/xdg/autostart. Anything else under STAGE would have been written
# outside the prefix.
foreach(variable BUILD STAGE)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

function(install_into prefix)
  file(REMOVE_RECURSE "${STAGE}")
  file(MAKE_DIRECTORY "${STAGE}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
                          ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "install into ${prefix} failed: ${output}")
  endif()
endfunction()

function(files_outside root result)
  file(GLOB_RECURSE everything LIST_DIRECTORIES false "${STAGE}/*")
  set(outside)
  foreach(path IN LISTS everything)
    string(FIND "${path}" "${root}/" at)
    if(NOT at EQUAL 0)
      list(APPEND outside "${path}")
    endif()
  endforeach()
  set(${result} "${outside}" PARENT_SCOPE)
endfunction()

set(failures)

# Another prefix: everything inside it, the autostart entry in its etc/.
set(prefix /opt/lomarin-install-test)
install_into(${prefix})
files_outside("${STAGE}${prefix}" outside)
if(outside)
  list(APPEND failures "an install into ${prefix} wrote outside it: ${outside}")
endif()
if(NOT EXISTS "${STAGE}${prefix}/etc/xdg/autostart/tirak-widget-host.desktop")
  list(APPEND failures "an install into ${prefix} has no etc/xdg/autostart/tirak-widget-host.desktop")
endif()
if(NOT EXISTS "${STAGE}${prefix}/bin/lomarin")
  list(APPEND failures "an install into ${prefix} has no bin/lomarin")
endif()

# The system prefixes: the entry where every desktop reads it.
foreach(prefix /usr /usr/local)
  install_into(${prefix} --component autostart)
  files_outside("${STAGE}/etc/xdg/autostart" outside)
  if(outside)
    list(APPEND failures "the autostart entry of an install into ${prefix} is not in /etc/xdg/autostart: ${outside}")
  endif()
  if(NOT EXISTS "${STAGE}/etc/xdg/autostart/tirak-widget-host.desktop")
    list(APPEND failures "an install into ${prefix} has no /etc/xdg/autostart/tirak-widget-host.desktop")
  endif()
endforeach()

file(REMOVE_RECURSE "${STAGE}")
if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}")
endif()
