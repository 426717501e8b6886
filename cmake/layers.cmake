# The layers of the program and who may use whom. This list is the one place where the allowed
# dependencies are written down: every library links exactly the layers named here, and the
# layering check (scripts/check_layers.py, run by CTest) fails when a source file includes a
# header of a layer that its own layer may not use, directly or through the ones it names.
#
# A layer is a folder under src/. Folders without a Qt part hold standard C++ only; "ui"
# folders hold widgets, "io" folders the Qt transports.
set(PROBAR_LAYERS
  "platform:"
  "base:"
  "qlink:base"
  "link:qlink"
  "link/io:link"
  "sim:qlink"
  "capture:qlink"
  "sim/io:sim link/io"
  "shell:base"
  "bustools:qlink capture"
  "firmware:qlink"
  "emulators:qlink"
  "equalizer:qlink"
  "link/ui:link/io platform"
  "shell/ui:shell link/ui"
  "bustools/ui:bustools shell/ui"
  "firmware/ui:firmware shell/ui"
  "emulators/ui:emulators shell/ui"
  "equalizer/ui:equalizer shell/ui"
  "app:bustools/ui firmware/ui emulators/ui equalizer/ui sim/io")

# Layers that may use Qt, and which parts of it.
set(PROBAR_QT_LAYERS_CORE platform link/io sim/io)
set(PROBAR_QT_LAYERS_WIDGETS link/ui shell/ui bustools/ui firmware/ui emulators/ui equalizer/ui app)

string(REPLACE ";" "\n" _layers_text "${PROBAR_LAYERS}")
file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${_layers_text}\n")

function(probar_layer_target layer out)
  string(REPLACE "/" "_" name "${layer}")
  set(${out} probar_${name} PARENT_SCOPE)
endfunction()

# probar_layer(<layer> <sources...>): the static library of one layer.
function(probar_layer layer)
  probar_layer_target(${layer} target)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  foreach(entry ${PROBAR_LAYERS})
    string(REGEX MATCH "^([^:]*):(.*)$" _ "${entry}")
    if(CMAKE_MATCH_1 STREQUAL layer)
      separate_arguments(deps UNIX_COMMAND "${CMAKE_MATCH_2}")
      foreach(dep ${deps})
        probar_layer_target(${dep} dep_target)
        target_link_libraries(${target} PUBLIC ${dep_target})
      endforeach()
    endif()
  endforeach()
  if(layer IN_LIST PROBAR_QT_LAYERS_CORE)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Network Qt6::SerialPort)
    add_dependencies(${target} probar_build_number)
  elseif(layer IN_LIST PROBAR_QT_LAYERS_WIDGETS)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::Network Qt6::SerialPort)
    add_dependencies(${target} probar_build_number)
    if(TARGET probar_link_ui AND NOT target STREQUAL probar_link_ui)
      target_precompile_headers(${target} REUSE_FROM probar_link_ui)
    else()
      target_precompile_headers(${target} PRIVATE <QtWidgets> <functional> <string> <vector>)
    endif()
  endif()
endfunction()
