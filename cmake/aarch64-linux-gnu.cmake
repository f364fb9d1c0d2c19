# Cross-compiles for 64-bit ARM Linux (aarch64) with Debian's cross toolchain
# (crossbuild-essential-arm64) against the :arm64 development packages.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 ...
# The framework's helper juceaide is this machine's own (JUCE_DIR is the
# amd64 package's folder); programs the build itself runs that are built for
# aarch64 run under qemu-aarch64 through scripts/qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(aarch64_triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${aarch64_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${aarch64_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${aarch64_triplet})

# Libraries and headers are the :arm64 packages' (in the multiarch folders
# under /usr and in the cross toolchain's own sysroot); programs run at build
# time are this machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${aarch64_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config must answer for the :arm64 packages, not this machine's.
set(PKG_CONFIG_EXECUTABLE ${aarch64_triplet}-pkg-config CACHE FILEPATH "pkg-config for the target")

get_filename_component(janglebolt_aarch64_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${janglebolt_aarch64_root}/scripts/qemu-aarch64")
