include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kelmora)

install(TARGETS kelmora EXPORT kelmora FILE_SET HEADERS
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT kelmora NAMESPACE kelmora:: FILE kelmora-config.cmake DESTINATION ${package_dir})

write_basic_package_version_file(kelmora-config-version.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kelmora-config-version.cmake DESTINATION ${package_dir})

# Relative to the file itself, so that `cmake --install --prefix` works.
file(RELATIVE_PATH pc_to_includedir
    ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/kelmora.pc.in kelmora.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelmora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
