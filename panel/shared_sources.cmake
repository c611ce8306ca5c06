# Which panel files appTavolin and appUkt compile alike.
#
# A file differs between the two programs when appUkt swaps it for a namesake
# of panel-classic/ (a swapped form also swaps its generated ui_ header), when
# it belongs to panel/ukt or to appTavolin's start-up (appUkt has neither), or
# when it includes such a file, directly or through the panel's own headers.
# The files of one folder that share a base name (x.cpp, x.h, x.ui) go
# together: moc and uic pair them by that name.
#
# tavolin_split_shared_sources(<shared var> <own var>) reads
# TAVOLIN_PANEL_SOURCES and TAVOLIN_CLASSIC_SOURCES and sets <shared var> to
# the files compiled once and <own var> to the rest, which each program
# compiles itself.

function(_tavolin_form_header name out)
  if(name MATCHES "^(.*)\\.ui$")
    set(${out} ui_${CMAKE_MATCH_1}.h PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(tavolin_split_shared_sources shared_var own_var)
  set(panel_dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(differing)
  foreach(name ${TAVOLIN_CLASSIC_SOURCES})
    _tavolin_form_header(${name} form)
    list(APPEND differing ${name} ${form})
    # A panel-classic/ source that includes the generated header of a shared
    # form needs that form run through appUkt's uic: the form differs too.
    if(name MATCHES "\\.(cpp|h)$")
      file(STRINGS ${TAVOLIN_CLASSIC_DIR}/${name} form_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"ui_[^\"]+\\.h\"")
      foreach(line ${form_lines})
        string(REGEX MATCH "ui_([^\"]+)\\.h" _ "${line}")
        list(APPEND differing ${CMAKE_MATCH_1}.ui ui_${CMAKE_MATCH_1}.h)
      endforeach()
    endif()
  endforeach()
  set(headers)
  foreach(f ${TAVOLIN_PANEL_SOURCES})
    get_filename_component(name ${f} NAME)
    get_filename_component(dir ${f} DIRECTORY)
    if(dir STREQUAL "${panel_dir}/ukt" OR name MATCHES "^panel_startup\\.")
      _tavolin_form_header(${name} form)
      list(APPEND differing ${name} ${form})
    endif()
    if(name MATCHES "\\.h$")
      set(header_${name} ${f})
      list(APPEND headers ${name})
    endif()
  endforeach()

  # A file differs when it, or a panel header it reaches, includes a
  # differing name (quoted or angled, by its last path part).
  set(include_regex "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
  set(differing_files)
  foreach(f ${TAVOLIN_PANEL_SOURCES})
    get_filename_component(name ${f} NAME)
    if(name IN_LIST differing)
      list(APPEND differing_files ${f})
      continue()
    endif()
    if(NOT name MATCHES "\\.(cpp|h)$")
      continue()
    endif()
    set(todo ${f})
    set(seen ${name})
    while(todo)
      list(POP_FRONT todo current)
      file(STRINGS ${current} lines REGEX "${include_regex}")
      foreach(line ${lines})
        string(REGEX MATCH "${include_regex}" _ "${line}")
        get_filename_component(included ${CMAKE_MATCH_1} NAME)
        if(included IN_LIST differing)
          list(APPEND differing_files ${f})
          set(todo)
          break()
        endif()
        if(included IN_LIST headers AND NOT included IN_LIST seen)
          list(APPEND seen ${included})
          list(APPEND todo ${header_${included}})
        endif()
      endforeach()
    endwhile()
  endforeach()

  # x.cpp, x.h and x.ui of one folder stay together.
  set(differing_stems)
  foreach(f ${differing_files})
    get_filename_component(dir ${f} DIRECTORY)
    get_filename_component(stem ${f} NAME_WLE)
    list(APPEND differing_stems ${dir}/${stem})
  endforeach()
  set(shared)
  set(own)
  foreach(f ${TAVOLIN_PANEL_SOURCES})
    get_filename_component(dir ${f} DIRECTORY)
    get_filename_component(stem ${f} NAME_WLE)
    if("${dir}/${stem}" IN_LIST differing_stems)
      list(APPEND own ${f})
    else()
      list(APPEND shared ${f})
    endif()
  endforeach()
  set(${shared_var} ${shared} PARENT_SCOPE)
  set(${own_var} ${own} PARENT_SCOPE)
endfunction()
