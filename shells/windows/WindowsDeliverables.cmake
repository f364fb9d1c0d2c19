# What the Windows deliverables need beyond the framework's own build under
# mingw: the image libraries, a version resource for the VST3 module, and an
# application manifest for both binaries.
#
# JANGLEBOLT_MINGW_PREFIX holds static Windows builds of libjpeg and libpng
# (scripts/mingw-libraries makes them); zlib comes from Debian's mingw package.
set(JANGLEBOLT_MINGW_PREFIX "" CACHE PATH "Prefix holding Windows builds of libjpeg and libpng")
if(NOT EXISTS "${JANGLEBOLT_MINGW_PREFIX}/lib/libpng.a" OR NOT EXISTS "${JANGLEBOLT_MINGW_PREFIX}/lib/libjpeg.a")
    message(FATAL_ERROR "JANGLEBOLT_MINGW_PREFIX must name the output of scripts/mingw-libraries")
endif()
find_library(JANGLEBOLT_MINGW_ZLIB NAMES libz.a REQUIRED)

# The framework compiles its image loaders into the plug-in's shared code.
target_include_directories(Janglebolt SYSTEM PRIVATE "${JANGLEBOLT_MINGW_PREFIX}/include")
target_link_libraries(Janglebolt PUBLIC
    "${JANGLEBOLT_MINGW_PREFIX}/lib/libpng.a"
    "${JANGLEBOLT_MINGW_PREFIX}/lib/libjpeg.a"
    "${JANGLEBOLT_MINGW_ZLIB}")

set(windows_dir "${CMAKE_CURRENT_LIST_DIR}")
set(manifest_file "${windows_dir}/Janglebolt.manifest")

set(manifest_resource_id 1)
configure_file("${windows_dir}/Manifest.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/ProgramManifest.rc" @ONLY)
set(manifest_resource_id 2)
configure_file("${windows_dir}/Manifest.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/ModuleManifest.rc" @ONLY)
configure_file("${windows_dir}/ModuleVersion.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/ModuleVersion.rc" @ONLY)

target_sources(Janglebolt_Standalone PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/ProgramManifest.rc")
target_sources(Janglebolt_VST3 PRIVATE
    "${CMAKE_CURRENT_BINARY_DIR}/ModuleManifest.rc"
    "${CMAKE_CURRENT_BINARY_DIR}/ModuleVersion.rc")
set_property(SOURCE "${CMAKE_CURRENT_BINARY_DIR}/ProgramManifest.rc" "${CMAKE_CURRENT_BINARY_DIR}/ModuleManifest.rc"
    APPEND PROPERTY OBJECT_DEPENDS "${manifest_file}")

# What ships carries no symbol table: it nearly halves the files, and the
# exports hosts look up are kept.
foreach(deliverable Janglebolt_Standalone Janglebolt_VST3)
    target_link_options(${deliverable} PRIVATE $<$<CONFIG:Release>:-s>)
endforeach()
