# Sourced by pack-demo.sh and check-release.sh: which shared libraries a release leaves to the
# machine it runs on. Every desktop Debian 12 or Ubuntu 22.04/24.04 has these, and they must be
# the machine's own: the C library and the dynamic loader, the C++ run time (the machine's is
# as new or newer, and its OpenGL driver may need the newer one), the OpenGL driver (libGL,
# libEGL, GLX, the dispatch library, GBM, DRM), the X and Wayland client libraries,
# xkbcommon, ALSA and PulseAudio, D-Bus, systemd/udev, zlib, and the drawing stack every
# desktop's toolkit stands on (cairo, pixman, fontconfig, FreeType, libpng, expat, brotli),
# which libdecor (SDL's Wayland window frames) loads.

isDesktopLibrary() {
  case "$1" in
    ld-linux*.so*|libc.so.*|libm.so.*|libpthread.so.*|libdl.so.*|librt.so.*|libresolv.so.*|libutil.so.*|libmvec.so.*) return 0 ;;
    libstdc++.so.*|libgcc_s.so.*) return 0 ;;
    libGL.so.*|libEGL.so.*|libGLX.so.*|libGLX_*.so.*|libEGL_*.so.*|libGLdispatch.so.*|libOpenGL.so.*|libGLES*.so.*) return 0 ;;
    libgbm.so.*|libdrm.so.*|libdrm_*.so.*|libglapi.so.*) return 0 ;;
    libX*.so.*|libxcb*.so.*|libxkbcommon*.so.*|libwayland-*.so.*) return 0 ;;
    libasound.so.*|libpulse*.so.*|libdbus-1.so.*|libsystemd.so.*|libudev.so.*|libz.so.*) return 0 ;;
    libcairo.so.*|libpixman-1.so.*|libfontconfig.so.*|libfreetype.so.*|libpng16.so.*|libexpat.so.*|libbrotli*.so.*) return 0 ;;
  esac
  return 1
}
