# SLEEF's maths functions as janglebolt::sleef, linked statically from the
# build scripts/sleef-library makes for this platform: Debian ships SLEEF only
# as a shared library, and the deliverables must not need one beside them.
#   -DJANGLEBOLT_SLEEF_PREFIX="$(scripts/sleef-library linux-x86_64)"
# scripts/setup, scripts/build-windows, scripts/build-aarch64, scripts/fuzz, scripts/tsan and the
# Debian package build pass it.
set(JANGLEBOLT_SLEEF_PREFIX "" CACHE PATH "Static SLEEF build for this platform, as printed by scripts/sleef-library")

if(NOT JANGLEBOLT_SLEEF_PREFIX)
    message(FATAL_ERROR "The sound's maths come from a static SLEEF: configure with "
        "-DJANGLEBOLT_SLEEF_PREFIX=\"$(scripts/sleef-library linux-x86_64)\" (windows-x64 for the Windows build, linux-aarch64 for the aarch64 one)")
endif()

if(WIN32)
    set(sleef_platform windows-x64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(sleef_platform linux-aarch64)
else()
    set(sleef_platform linux-x86_64)
endif()
# The script names each prefix after its platform; the other platform's
# archive would only fail later, at the link, with far less helpful errors.
get_filename_component(sleef_prefix_name "${JANGLEBOLT_SLEEF_PREFIX}" NAME)
if(NOT sleef_prefix_name STREQUAL sleef_platform
        OR NOT EXISTS "${JANGLEBOLT_SLEEF_PREFIX}/lib/libsleef.a"
        OR NOT EXISTS "${JANGLEBOLT_SLEEF_PREFIX}/include/sleef.h")
    message(FATAL_ERROR "JANGLEBOLT_SLEEF_PREFIX must name the ${sleef_platform} prefix printed by scripts/sleef-library")
endif()

add_library(janglebolt::sleef STATIC IMPORTED GLOBAL)
set_target_properties(janglebolt::sleef PROPERTIES
    IMPORTED_LOCATION "${JANGLEBOLT_SLEEF_PREFIX}/lib/libsleef.a"
    INTERFACE_INCLUDE_DIRECTORIES "${JANGLEBOLT_SLEEF_PREFIX}/include")

if(WIN32)
    # Without it sleef.h declares every function as imported from a DLL.
    set_property(TARGET janglebolt::sleef PROPERTY INTERFACE_COMPILE_DEFINITIONS SLEEF_STATIC_LIBS)
else()
    # SLEEF marks its functions for export. Kept out of a plug-in's dynamic
    # symbol table, the plug-in's calls cannot be bound to another SLEEF that
    # the host happens to have loaded, which could round differently.
    set_property(TARGET janglebolt::sleef PROPERTY INTERFACE_LINK_OPTIONS "LINKER:--exclude-libs,libsleef.a")
endif()
