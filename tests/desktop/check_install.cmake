# Installs the build as a user would (cmake --install into a prefix whose path
# has a space) and as a packager would (a staged DESTDIR), and checks what a
# desktop needs to open a datafile by double-click: the binary, the menu entry
# naming it with %F, the two datafile types and the icon; and what the desktop
# shows of the application besides: the icon's sizes, the software centre's
# description, the manual page and the user guide.
#   cmake -DBUILD=<build folder> -DVERSION=<project version> -DWORK=<scratch folder> -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(read_file_or_fail path var)
  if(NOT EXISTS "${path}")
    fail("not installed: ${path}")
  endif()
  file(READ "${path}" text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(expect_in text needle where)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    fail("${where} lacks \"${needle}\":\n${text}")
  endif()
endfunction()

function(install_into prefix)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # update-mime-database notes on stderr that a prefix off the search path is not seen yet.
  if(NOT rc EQUAL 0 OR err MATCHES "CMake (Warning|Error)")
    fail("cmake --install --prefix ${prefix} failed (${rc}):\n${out}${err}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# ---- a user's install: the files, where the entry points, and the caches made
set(prefix "${WORK}/my apps")
install_into("${prefix}")
set(share "${prefix}/share")
if(NOT EXISTS "${prefix}/bin/norvane-pro" OR IS_DIRECTORY "${prefix}/bin/norvane-pro")
  fail("the binary is not installed in ${prefix}/bin")
endif()
execute_process(COMMAND test -x "${prefix}/bin/norvane-pro" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("${prefix}/bin/norvane-pro is not executable")
endif()
# libplist is a peer of the tests only: the application does not load it.
find_program(READELF readelf REQUIRED)
execute_process(COMMAND "${READELF}" -d "${prefix}/bin/norvane-pro" RESULT_VARIABLE rc OUTPUT_VARIABLE dynamic)
if(NOT rc EQUAL 0)
  fail("readelf -d ${prefix}/bin/norvane-pro failed (${rc})")
endif()
if(dynamic MATCHES "libplist")
  fail("the application needs libplist:\n${dynamic}")
endif()

read_file_or_fail("${share}/icons/hicolor/scalable/apps/norvane-pro.svg" icon)
expect_in("${icon}" "<svg" "the icon")

# PNG sizes beside the SVG, for desktops (and window title bars) that draw no SVG.
foreach(size 16 22 24 32 48 64 128 256)
  set(png "${share}/icons/hicolor/${size}x${size}/apps/norvane-pro.png")
  if(NOT EXISTS "${png}")
    fail("not installed: ${png}")
  endif()
  file(READ "${png}" head LIMIT 24 HEX)
  math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex_size}" 2 -1 hex_size)
  string(LENGTH "${hex_size}" digits)
  math(EXPR zeros "8 - ${digits}")
  string(REPEAT "0" ${zeros} pad)
  # The PNG signature, then the header's width and height.
  if(NOT head MATCHES "^89504e470d0a1a0a0000000d49484452${pad}${hex_size}${pad}${hex_size}$")
    fail("${png} is no ${size}x${size} PNG: ${head}")
  endif()
endforeach()

# The software centre's description: valid, and of this version.
set(metainfo "${share}/metainfo/example.norvane.norvanepro.metainfo.xml")
read_file_or_fail("${metainfo}" meta)
expect_in("${meta}" "<launchable type=\"desktop-id\">norvane-pro.desktop</launchable>" "the metainfo")
expect_in("${meta}" "<release version=\"${VERSION}\"" "the metainfo")
find_program(APPSTREAMCLI appstreamcli)
if(NOT APPSTREAMCLI)
  fail("appstreamcli (Debian's appstream) is not installed: scripts/install-deps test installs it")
endif()
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --pedantic "${metainfo}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR "${out}${err}" MATCHES "(^|\n)[EWP]: ")
  fail("appstreamcli validate ${metainfo} (${rc}):\n${out}${err}")
endif()

# The manual page: formats without a warning, and names this version.
set(manpage "${share}/man/man1/norvane-pro.1")
read_file_or_fail("${manpage}" man)
expect_in("${man}" "\"Norvane Pro ${VERSION}\"" "the manual page")
find_program(GROFF groff)
if(NOT GROFF)
  fail("groff (Debian's groff-base) is not installed: scripts/install-deps test installs it")
endif()
execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww -z "${manpage}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  fail("groff finds faults in ${manpage} (${rc}):\n${out}${err}")
endif()

# The user guide: every file of the build's copy, where the program looks for it.
file(GLOB_RECURSE guide RELATIVE "${BUILD}/share/doc/norvane-pro/help" "${BUILD}/share/doc/norvane-pro/help/*")
if(NOT "index.html" IN_LIST guide)
  fail("the build has no user guide in ${BUILD}/share/doc/norvane-pro/help")
endif()
foreach(page IN LISTS guide)
  if(NOT EXISTS "${share}/doc/norvane-pro/help/${page}")
    fail("the user guide's ${page} is not installed in ${share}/doc/norvane-pro/help")
  endif()
endforeach()

read_file_or_fail("${share}/applications/norvane-pro.desktop" entry)
expect_in("${entry}" "Exec=\"${prefix}/bin/norvane-pro\" %F\n" "the desktop entry")
expect_in("${entry}" "TryExec=${prefix}/bin/norvane-pro\n" "the desktop entry")
expect_in("${entry}" "MimeType=application/x-norvane-pro-datafile;application/x-norvane-mobile-datafile;\n"
          "the desktop entry")
expect_in("${entry}" "Icon=norvane-pro\n" "the desktop entry")
execute_process(COMMAND desktop-file-validate "${share}/applications/norvane-pro.desktop"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  fail("desktop-file-validate (${rc}):\n${out}${err}")
endif()

read_file_or_fail("${share}/mime/packages/norvane-pro.xml" types)
# What update-mime-database made of the types: each extension names its type.
read_file_or_fail("${share}/mime/globs2" globs)
expect_in("${globs}" ":application/x-norvane-pro-datafile:*.nv3\n" "the MIME globs")
expect_in("${globs}" ":application/x-norvane-mobile-datafile:*.nvm\n" "the MIME globs")
foreach(type pro mobile)
  read_file_or_fail("${share}/mime/application/x-norvane-${type}-datafile.xml" described)
  expect_in("${described}" "<icon name=\"norvane-pro\"/>" "the ${type} datafile type")
endforeach()
# And what update-desktop-database made of the entry: the application for both types.
read_file_or_fail("${share}/applications/mimeinfo.cache" handlers)
expect_in("${handlers}" "application/x-norvane-pro-datafile=norvane-pro.desktop;" "the desktop's MIME cache")
expect_in("${handlers}" "application/x-norvane-mobile-datafile=norvane-pro.desktop;" "the desktop's MIME cache")

# ---- a packager's staged install: paths of the target system, no caches
set(ENV{DESTDIR} "${WORK}/stage")
install_into("/usr")
unset(ENV{DESTDIR})
read_file_or_fail("${WORK}/stage/usr/share/applications/norvane-pro.desktop" staged)
expect_in("${staged}" "Exec=/usr/bin/norvane-pro %F\n" "the staged desktop entry")
if(NOT EXISTS "${WORK}/stage/usr/bin/norvane-pro")
  fail("the staged install has no binary")
endif()
if(EXISTS "${WORK}/stage/usr/share/mime/globs2")
  fail("a staged install made the MIME cache, which belongs to the target system")
endif()

file(REMOVE_RECURSE "${WORK}")
message(STATUS "installed and checked: binary, desktop entry, datafile types, icons, metainfo, manual page, user guide")
