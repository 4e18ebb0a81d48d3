# The msgpack-c entry points for unpacking that ipc.yx and Core.yx show as their own, unchanged,
# taken from Debian's static libmsgpackc so that the modules carry them.
set(TARNWICK_MSGPACK_UNPACK_EXPORTS
  msgpack_object_print msgpack_object_equal
  msgpack_unpacker_init msgpack_unpacker_destroy msgpack_unpacker_new msgpack_unpacker_free
  msgpack_unpacker_expand_buffer msgpack_unpacker_execute msgpack_unpacker_data
  msgpack_unpacker_release_zone msgpack_unpacker_reset_zone msgpack_unpacker_flush_zone
  msgpack_unpacker_reset msgpack_unpacker_next msgpack_unpack msgpack_unpack_next
  msgpack_zone_malloc_expand msgpack_zone_is_empty msgpack_zone_destroy msgpack_zone_clear
  msgpack_zone_init msgpack_zone_new msgpack_zone_free)
find_library(TARNWICK_MSGPACKC_STATIC NAMES libmsgpackc.a REQUIRED)

# Writes a version script for `target` that shows `symbols` (and the C++ patterns of
# `cxx_patterns`) and hides everything else, and links the target with it.
#   tarnwick_export_only(TARGET ipc SYMBOLS GetIpcInterface ${TARNWICK_MSGPACK_UNPACK_EXPORTS})
function(tarnwick_export_only)
  cmake_parse_arguments(E "" "TARGET" "SYMBOLS;CXX_PATTERNS" ${ARGN})
  set(script "/* The symbols ${E_TARGET} shows: its exports and nothing of the code it carries. */\n{\n  global:\n")
  foreach(symbol ${E_SYMBOLS})
    string(APPEND script "    ${symbol};\n")
  endforeach()
  if(E_CXX_PATTERNS)
    string(APPEND script "    extern \"C++\" {\n")
    foreach(pattern ${E_CXX_PATTERNS})
      string(APPEND script "      ${pattern};\n")
    endforeach()
    string(APPEND script "    };\n")
  endif()
  string(APPEND script "  local:\n    *;\n};\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${E_TARGET}.exports)
  file(CONFIGURE OUTPUT ${file} CONTENT "${script}" @ONLY)
  target_link_options(${E_TARGET} PRIVATE -Wl,--version-script=${file})
  set_property(TARGET ${E_TARGET} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()
