# Where a Linux system install puts everything (make install, the Debian
# package, the portable archive). Plug-in folders are the ones hosts scan:
# lib/vst3 and lib/lv2 under the prefix, never a multiarch subfolder.
include(GNUInstallDirs)

install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Janglebolt_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/vst3
        USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Janglebolt_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/lv2
        USE_SOURCE_PERMISSIONS)

# Linux command names are lower case.
install(PROGRAMS "$<TARGET_FILE:Janglebolt_Standalone>"
        DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME janglebolt)
install(TARGETS janglebolt-render janglebolt-snapshot
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Renders over several machines with GNU parallel; a script beside the renderer.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/janglebolt-render-farm
        DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/works.pellmoor.janglebolt.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/works.pellmoor.janglebolt.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS JANGLEBOLT_ICON_SIZES)
    install(FILES ${JANGLEBOLT_ICON_FOLDER}/hicolor/${size}x${size}/apps/works.pellmoor.janglebolt.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/janglebolt-icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME works.pellmoor.janglebolt.svg)

install(FILES ${PROJECT_SOURCE_DIR}/docs/man/janglebolt.1
              ${PROJECT_SOURCE_DIR}/docs/man/janglebolt-render.1
              ${PROJECT_SOURCE_DIR}/docs/man/janglebolt-render-farm.1
              ${PROJECT_SOURCE_DIR}/docs/man/janglebolt-snapshot.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
