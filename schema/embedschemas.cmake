# Writes a header holding the two back-office schemas as string literals, so that the demo
# and the benchmark build exactly the tables the tests use, wherever they run.
#   cmake -DOUTPUT=schemas.h -DVARNEL7=varnel7.sql -DVARNEL8=varnel8.sql -P embedschemas.cmake
set(content "#pragma once\n\n// Generated from the schema scripts; do not edit.\n")
foreach(pair "VARNEL7;kVarnel7Schema" "VARNEL8;kVarnel8Schema")
  list(GET pair 0 script_var)
  list(GET pair 1 name)
  file(READ "${${script_var}}" script)
  string(FIND "${script}" ")schema\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${${script_var}} holds the literal's closing sequence")
  endif()
  string(APPEND content "\ninline const char* const ${name} = R\"schema(${script})schema\";\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
