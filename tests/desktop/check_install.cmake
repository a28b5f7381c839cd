# Installs the build as a user would (cmake --install into a prefix whose path
# has a space) and as a packager would (a staged DESTDIR), and checks what a
# desktop needs to open a datafile by double-click: the binary, the menu entry
# naming it with %F, the two datafile types and the icon.
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -P check_install.cmake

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
message(STATUS "installed and checked: binary, desktop entry, datafile types, icon")
