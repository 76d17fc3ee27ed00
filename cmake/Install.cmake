# `cmake --install` and the Debian package (cpack -G DEB). The layout is the one
# io/InstallLayout.h looks for from the running program, under any prefix:
#   bin/engine                               the engine
#   lib/engine/engine-model-import           its model import helper (a program of its own, not a command)
#   share/engine/embedded/                   the built-in files and their manual (compiled in too)
#   share/engine/examples/demo, starter      the bundled demo and the template to copy
#   share/doc/engine/README.md
install(TARGETS engine RUNTIME DESTINATION bin)
install(TARGETS engine-model-import RUNTIME DESTINATION lib/engine)
# The release's $ORIGIN/lib search path has no place in an install.
install(CODE [[
  foreach(program bin/engine lib/engine/engine-model-import)
    file(RPATH_REMOVE FILE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${program}")
  endforeach()
]])
install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/main/io/embedded/ DESTINATION share/engine/embedded
        PATTERN ".*" EXCLUDE PATTERN "*~" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/demo ${CMAKE_SOURCE_DIR}/examples/starter DESTINATION share/engine/examples
        USE_SOURCE_PERMISSIONS PATTERN "stdout.log" EXCLUDE PATTERN "__pycache__" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/engine)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME engine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "engine developers <engine@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Real-time audio-visual demo player and the tool for making demos")
set(CPACK_PACKAGE_DESCRIPTION "Plays demos written as scripts, shaders, pictures, models, a song and GNU Rocket\n sync tracks, and in tool mode reloads them as they are saved, with an editor overlay.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The runtime packages come from the libraries the programs are linked with (dpkg-shlibdeps);
# the programs the engine starts by name come as suggestions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, glslang-tools")
include(CPack)
