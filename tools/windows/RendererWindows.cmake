# The Windows renderer's resources: a version resource that names it and the
# application manifest the program and the plug-in carry.
configure_file("${CMAKE_CURRENT_LIST_DIR}/RendererVersion.rc.in"
    "${CMAKE_CURRENT_BINARY_DIR}/RendererVersion.rc" @ONLY)
set(manifest_file "${PROJECT_SOURCE_DIR}/shells/windows/Janglebolt.manifest")
set(manifest_resource_id 1)
configure_file("${PROJECT_SOURCE_DIR}/shells/windows/Manifest.rc.in"
    "${CMAKE_CURRENT_BINARY_DIR}/RendererManifest.rc" @ONLY)
set_property(SOURCE "${CMAKE_CURRENT_BINARY_DIR}/RendererManifest.rc"
    APPEND PROPERTY OBJECT_DEPENDS "${manifest_file}")

target_sources(janglebolt-render PRIVATE
    "${CMAKE_CURRENT_BINARY_DIR}/RendererVersion.rc"
    "${CMAKE_CURRENT_BINARY_DIR}/RendererManifest.rc")
# A console program (mingw's default subsystem); no symbol table in what ships.
target_link_options(janglebolt-render PRIVATE $<$<CONFIG:Release>:-s>)
