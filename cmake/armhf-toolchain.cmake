# Cross build for the controller: 32-bit ARM, hard-float (Debian armhf), with
# the armhf Qt from Debian's multiarch packages and Debian's cross compilers.
# Qt's code generators (moc, rcc, lrelease) are the build host's own: the armhf
# Qt5 CMake packages point at /usr/lib/qt5/bin, which the host packages fill.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(MS_ARMHF_TRIPLET arm-linux-gnueabihf)
set(CMAKE_LIBRARY_ARCHITECTURE ${MS_ARMHF_TRIPLET})
set(CMAKE_C_COMPILER ${MS_ARMHF_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MS_ARMHF_TRIPLET}-g++)

# GCC notes every std type whose argument passing changed in GCC 7.1 on ARM;
# everything here is built with one compiler, so the notes only hide warnings.
set(CMAKE_C_FLAGS_INIT "-Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# Libraries and CMake packages come from the armhf trees only, programs from
# the host. Multiarch keeps armhf libraries in /usr/lib/arm-linux-gnueabihf and
# the cross C library in /usr/arm-linux-gnueabihf; headers under /usr/include
# are shared by all architectures, so they may also be found outside the roots.
set(CMAKE_FIND_ROOT_PATH /usr/${MS_ARMHF_TRIPLET} /usr/lib/${MS_ARMHF_TRIPLET})
list(APPEND CMAKE_PREFIX_PATH /usr/lib/${MS_ARMHF_TRIPLET}/cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

# pkg-config must answer with the armhf .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${MS_ARMHF_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ctest runs every test program through user-mode QEMU, so no binfmt_misc
# registration is needed. -L / takes the armhf dynamic loader from /lib, where
# Debian's armhf C library (which the armhf Qt needs) puts it: the older loader
# of the cross tree (/usr/arm-linux-gnueabihf) with that newer libc.so.6 aborts
# every program at start. An explicit / also keeps QEMU's built-in prefix away.
find_program(MS_ARMHF_QEMU NAMES qemu-arm qemu-arm-static)
if(MS_ARMHF_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MS_ARMHF_QEMU} -L /)
endif()
