# Code for Wayland protocols from the XML files the system ships (the client side, and the
# server side for the test compositor): the header and the interface tables wayland-scanner
# makes of each, compiled into a target. The tables are C: the project enables C for them.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

# The header of one side (client or server) and the tables of xml, into target; header
# and code are the generated files' names after the XML file's own.
function(_brelwick_wayland_scan target xml side header_suffix code_suffix)
  get_filename_component(name ${xml} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  set(header ${dir}/${name}${header_suffix})
  set(code ${dir}/${name}${code_suffix})
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(OUTPUT ${header}
    COMMAND ${WAYLAND_SCANNER} ${side}-header ${xml} ${header}
    DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${header} ${code})
  # The generated tables are C as the scanner writes them: no project warnings apply.
  set_source_files_properties(${code} PROPERTIES COMPILE_OPTIONS "-w")
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# brelwick_wayland_protocol(TARGET target XML path): adds <name>-client-protocol.h (in the
# target's include path, under wayland/) and <name>-protocol.c, where name is the XML file's.
function(brelwick_wayland_protocol)
  cmake_parse_arguments(ARG "" "TARGET;XML" "" ${ARGN})
  _brelwick_wayland_scan(${ARG_TARGET} ${ARG_XML} client -client-protocol.h -protocol.c)
endfunction()

# brelwick_wayland_server_protocol(TARGET target XML path): the same for a compositor's side,
# <name>-server-protocol.h and <name>-server-protocol.c (its own name, so that a client
# of the protocol may be built in the same folder).
function(brelwick_wayland_server_protocol)
  cmake_parse_arguments(ARG "" "TARGET;XML" "" ${ARGN})
  _brelwick_wayland_scan(${ARG_TARGET} ${ARG_XML} server -server-protocol.h -server-protocol.c)
endfunction()
