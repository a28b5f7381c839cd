# Runs at install time (from cmake_install.cmake): writes the desktop entry for
# the binary's installed path, then brings the desktop's MIME and application
# caches up to date, unless this is a staged install (DESTDIR) whose packager
# does that on the target system.
if(IS_ABSOLUTE "${NORVANE_BINDIR}")
  set(exe "${NORVANE_BINDIR}/norvane-pro")
else()
  set(exe "${CMAKE_INSTALL_PREFIX}/${NORVANE_BINDIR}/norvane-pro")
endif()
if(IS_ABSOLUTE "${NORVANE_DATADIR}")
  set(data "${NORVANE_DATADIR}")
else()
  set(data "${CMAKE_INSTALL_PREFIX}/${NORVANE_DATADIR}")
endif()

# A desktop entry's values double their backslashes; Exec arguments with
# characters other than these are quoted, and inside the quotes `"`, `` ` ``, `$` and
# `\` take a backslash; a literal % is %%.
string(REPLACE "\\" "\\\\" NORVANE_TRYEXEC "${exe}")
set(arg "${exe}")
if(NOT arg MATCHES "^[A-Za-z0-9/._+-]+$")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" arg "${arg}")
  set(arg "\"${arg}\"")
endif()
string(REPLACE "%" "%%" arg "${arg}")
string(REPLACE "\\" "\\\\" NORVANE_EXEC "${arg}")
configure_file("${NORVANE_DESKTOP_IN}" "${NORVANE_DESKTOP_OUT}" @ONLY)
file(INSTALL "${NORVANE_DESKTOP_OUT}" DESTINATION "${data}/applications")

if("$ENV{DESTDIR}" STREQUAL "")
  find_program(NORVANE_UPDATE_MIME update-mime-database)
  find_program(NORVANE_UPDATE_DESKTOP update-desktop-database)
  if(NORVANE_UPDATE_MIME)
    message(STATUS "Updating: ${data}/mime")
    execute_process(COMMAND "${NORVANE_UPDATE_MIME}" "${data}/mime" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(WARNING "update-mime-database ${data}/mime failed (${rc})")
    endif()
  else()
    message(STATUS "update-mime-database (shared-mime-info) not found: run it on ${data}/mime")
  endif()
  # A theme's cache, where there is one, must list the new icons or the desktop does not see them.
  find_program(NORVANE_UPDATE_ICONS gtk-update-icon-cache)
  if(NORVANE_UPDATE_ICONS AND EXISTS "${data}/icons/hicolor/icon-theme.cache")
    execute_process(COMMAND "${NORVANE_UPDATE_ICONS}" -q -t -f "${data}/icons/hicolor")
  endif()
  if(NORVANE_UPDATE_DESKTOP)
    message(STATUS "Updating: ${data}/applications")
    execute_process(COMMAND "${NORVANE_UPDATE_DESKTOP}" -q "${data}/applications" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(WARNING "update-desktop-database ${data}/applications failed (${rc})")
    endif()
  endif()
endif()
