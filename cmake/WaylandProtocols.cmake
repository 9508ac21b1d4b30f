# Code for Wayland protocols from the XML files the system ships (the client side, and the
# server side for the test compositor): the header and the interface tables wayland-scanner
# makes of each, compiled into a target. The tables are C: the project enables C for them.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

# brelwick_wayland_protocol(TARGET target XML path): adds <name>-client-protocol.h (in the
# target's include path, under wayland/) and <name>-protocol.c, where name is the XML file's.
function(brelwick_wayland_protocol)
  cmake_parse_arguments(ARG "" "TARGET;XML" "" ${ARGN})
  get_filename_component(name ${ARG_XML} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  set(header ${dir}/${name}-client-protocol.h)
  set(code ${dir}/${name}-protocol.c)
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(OUTPUT ${header}
    COMMAND ${WAYLAND_SCANNER} client-header ${ARG_XML} ${header}
    DEPENDS ${ARG_XML} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${WAYLAND_SCANNER} private-code ${ARG_XML} ${code}
    DEPENDS ${ARG_XML} VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${header} ${code})
  # The generated tables are C as the scanner writes them: no project warnings apply.
  set_source_files_properties(${code} PROPERTIES COMPILE_OPTIONS "-w")
  target_include_directories(${ARG_TARGET} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# brelwick_wayland_server_protocol(TARGET target XML path): the same for a compositor's side,
# <name>-server-protocol.h and <name>-server-protocol.c (its own name, so that a client
# of the protocol may be built in the same folder).
function(brelwick_wayland_server_protocol)
  cmake_parse_arguments(ARG "" "TARGET;XML" "" ${ARGN})
  get_filename_component(name ${ARG_XML} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  set(header ${dir}/${name}-server-protocol.h)
  set(code ${dir}/${name}-server-protocol.c)
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(OUTPUT ${header}
    COMMAND ${WAYLAND_SCANNER} server-header ${ARG_XML} ${header}
    DEPENDS ${ARG_XML} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${WAYLAND_SCANNER} private-code ${ARG_XML} ${code}
    DEPENDS ${ARG_XML} VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${header} ${code})
  set_source_files_properties(${code} PROPERTIES COMPILE_OPTIONS "-w")
  target_include_directories(${ARG_TARGET} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
