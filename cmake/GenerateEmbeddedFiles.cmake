# Writes a C++ source with one byte array per built-in file and the table that registers them.
# Inputs: EMBEDDED_DIR (the folder), LIST (relative names, one per line, in registration order),
# OUTPUT (the source to write; left untouched when its content would not change).
file(STRINGS ${LIST} names)

set(arrays "")
set(rows "")
set(index 0)
foreach(name IN LISTS names)
  if(name STREQUAL "")
    continue()
  endif()
  file(READ ${EMBEDDED_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  if(size EQUAL 0)
    set(bytes "0")
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  endif()
  string(REPLACE "\\" "\\\\" quoted "_embedded/${name}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(APPEND arrays "const unsigned char file${index}[] = {\n${bytes}\n};\n\n")
  string(APPEND rows "    {\"${quoted}\", file${index}, ${size}ull},\n")
  math(EXPR index "${index} + 1")
endforeach()

if(index EQUAL 0)
  set(rows "    {nullptr, nullptr, 0ull},\n")
endif()

set(content "// Generated at build time from src/main/io/embedded/. Do not edit.\n#include \"io/EmbeddedResourceManager.h\"\n\nnamespace {\n\n${arrays}}  // namespace\n\nconst EmbeddedFileEntry embeddedFileTable[] = {\n${rows}};\nconst size_t embeddedFileTableSize = ${index};\n")

file(WRITE ${OUTPUT}.tmp "${content}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.tmp ${OUTPUT})
file(REMOVE ${OUTPUT}.tmp)
