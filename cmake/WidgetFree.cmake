# The libraries that must build and link without Qt Widgets (the platform's and
# the framework's halves beneath the windows, the text layer, the model, the
# formats and the session, which code without a window uses) are checked twice,
# so that a widget cannot creep back in unnoticed:
#  - at configure time, everything they link, followed through the libraries
#    they link in turn, must be one of the allowed targets;
#  - at build time, a probe program links the whole library (every object of
#    it, not only those a caller happens to need) with those targets alone, so
#    a call into a widget library, or into one of ours that links one, leaves
#    an undefined symbol and fails the link.

# The targets a library links, followed through our own libraries and Qt's.
function(norvane_link_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    set(links)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:x> and the like: the target named inside.
      string(REGEX REPLACE "^\\$<[A-Z_]+:([^>]+)>$" "\\1" link "${link}")
      if(TARGET ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configure when target links anything beyond allowed (and what those
# link), and adds the probe program that links every object of target with
# allowed alone.
function(norvane_check_widget_free target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ALLOWED")
  set(permitted)
  foreach(allowed IN LISTS arg_ALLOWED)
    norvane_link_closure(${allowed} below)
    list(APPEND permitted ${allowed} ${below})
  endforeach()
  # Qt's own helper targets (its platform and version checks) carry no module.
  list(APPEND permitted norvane_warnings)
  norvane_link_closure(${target} linked)
  set(strays)
  foreach(link IN LISTS linked)
    if(NOT link IN_LIST permitted AND NOT link MATCHES "^Qt6::(Platform|GlobalConfig)")
      list(APPEND strays ${link})
    endif()
  endforeach()
  if(strays)
    list(JOIN strays ", " strays)
    list(JOIN arg_ALLOWED ", " allowed)
    message(FATAL_ERROR "${target} must link only ${allowed} (it is free of widgets), but it links ${strays}")
  endif()

  set(probe ${target}_widget_free_probe)
  add_executable(${probe} ${CMAKE_SOURCE_DIR}/cmake/WidgetFreeProbe.cpp)
  target_link_libraries(${probe} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>" ${arg_ALLOWED} norvane_warnings)
  # Unresolved symbols of the whole archive fail the link, as they do by default
  # on Linux; said here so that no linker default can hide them.
  target_link_options(${probe} PRIVATE LINKER:--no-undefined LINKER:--no-allow-shlib-undefined)
endfunction()
