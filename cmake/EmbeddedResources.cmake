# Built-in files: every file under src/main/io/embedded/ is compiled into engine_core as a byte
# array and registered as "_embedded/<path relative to that folder>". Adding, removing or editing
# a file there is picked up by the next build (the glob is re-checked at build time).
set(EMBEDDED_DIR ${CMAKE_SOURCE_DIR}/src/main/io/embedded)
file(GLOB_RECURSE EMBEDDED_FOUND CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${EMBEDDED_DIR} ${EMBEDDED_DIR}/*)

# Editor leftovers and hidden files are not built-in files.
set(EMBEDDED_FILES "")
foreach(name IN LISTS EMBEDDED_FOUND)
  get_filename_component(base ${name} NAME)
  if(NOT base MATCHES "^\\." AND NOT base MATCHES "~$" AND NOT base MATCHES "\\.sw[a-p]$")
    list(APPEND EMBEDDED_FILES ${name})
  endif()
endforeach()

# Registration order: the framework scripts in the order they build on each other, then the
# manual, images and shaders; files not named here follow in name order.
set(EMBEDDED_ORDER
  Settings.js Utils.js Effect.js Shader.js Shadertoy.js Sync.js Scene.js Loader.js Player.js Graphics.js Video.js
  Image.js Text.js Fbo.js Model.js Mesh.js Light.js Camera.js Menu.js Input.js Socket.js
  CatmullRomSpline.js README.md defaultWhite.png defaultTransparent.png default.vs defaultPlain.vs
  default.fs defaultPlain.fs progressBar.fs shadertoyBootstrap.fs.part shadertoyPass.vs)

set(EMBEDDED_ORDERED "")
foreach(name IN LISTS EMBEDDED_ORDER)
  if(name IN_LIST EMBEDDED_FILES)
    list(APPEND EMBEDDED_ORDERED ${name})
  endif()
endforeach()
set(EMBEDDED_REST ${EMBEDDED_FILES})
list(SORT EMBEDDED_REST)
foreach(name IN LISTS EMBEDDED_REST)
  if(NOT name IN_LIST EMBEDDED_ORDERED)
    list(APPEND EMBEDDED_ORDERED ${name})
  endif()
endforeach()

set(EMBEDDED_LIST ${CMAKE_BINARY_DIR}/generated/EmbeddedFiles.list)
set(EMBEDDED_OUTPUT ${CMAKE_BINARY_DIR}/generated/EmbeddedFiles.cpp)
string(REPLACE ";" "\n" EMBEDDED_LIST_CONTENT "${EMBEDDED_ORDERED}")
file(CONFIGURE OUTPUT ${EMBEDDED_LIST} CONTENT "${EMBEDDED_LIST_CONTENT}\n" @ONLY)

set(EMBEDDED_DEPENDS "")
foreach(name IN LISTS EMBEDDED_ORDERED)
  list(APPEND EMBEDDED_DEPENDS ${EMBEDDED_DIR}/${name})
endforeach()

add_custom_command(
  OUTPUT ${EMBEDDED_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -DEMBEDDED_DIR=${EMBEDDED_DIR} -DLIST=${EMBEDDED_LIST} -DOUTPUT=${EMBEDDED_OUTPUT}
          -P ${CMAKE_SOURCE_DIR}/cmake/GenerateEmbeddedFiles.cmake
  DEPENDS ${EMBEDDED_DEPENDS} ${EMBEDDED_LIST} ${CMAKE_SOURCE_DIR}/cmake/GenerateEmbeddedFiles.cmake
  COMMENT "Embedding built-in files"
  VERBATIM)
target_sources(engine_core PRIVATE ${EMBEDDED_OUTPUT})
