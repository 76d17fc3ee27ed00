# Writes the commit id and build stamp into a source file, touching it only when they change.
execute_process(COMMAND git rev-parse --short HEAD
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR commit STREQUAL "")
  set(commit "0000000")
endif()
set(content "// Generated at build time.\n#include \"BuildInfo.h\"\nconst char* const BUILD_COMMIT_ID = \"${commit}\";\nconst char* const BUILD_TIMESTAMP = __DATE__ \" \" __TIME__;\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
