# Only firebird/ and database/ see the Firebird headers, and database/ shows none of them
# to its users: its public headers (those directly in the folder) include neither the
# Firebird layer's headers nor the client's. Run as: cmake -DSOURCE_DIR=<root> -P layering.cmake
set(pattern "#[ \t]*include[ \t]*[<\"](firebird/|ibase\\.h)")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(offences "")
foreach(source IN LISTS sources)
  if(source MATCHES "^(build|tests)" OR source MATCHES "^firebird/"
     OR source MATCHES "^database/(internal/|[^/]*\\.cpp$)"
     # The backup talks to the services API itself, through the Firebird layer.
     OR source MATCHES "^backup/[^/]*\\.cpp$")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "${pattern}")
  if(lines)
    list(APPEND offences "${source}: ${lines}")
  endif()
endforeach()
if(offences)
  list(JOIN offences "\n" text)
  message(FATAL_ERROR "Firebird headers outside firebird/ and database/:\n${text}")
endif()
