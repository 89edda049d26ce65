# cmake --install: the library, its header, a CMake package and a pkg-config file. On Windows also the
# import library, and the .def file from which another compiler makes its own.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_directory ${CMAKE_INSTALL_LIBDIR}/cmake/RavoSWEcatEngine)
install(TARGETS RavoSWEcatEngine EXPORT RavoSWEcatEngine INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/ravoswecatengine.h TYPE INCLUDE)
install(EXPORT RavoSWEcatEngine
    NAMESPACE RavoSWEcatEngine:: FILE RavoSWEcatEngineConfig.cmake DESTINATION ${package_directory})
write_basic_package_version_file(RavoSWEcatEngineConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RavoSWEcatEngineConfigVersion.cmake DESTINATION ${package_directory})

# Relative to the file itself, so that it holds for any --prefix.
cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_INCLUDEDIR
    BASE_DIRECTORY ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig OUTPUT_VARIABLE way_to_header)
configure_file(cmake/ravoswecatengine.pc.in ravoswecatengine.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ravoswecatengine.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(WIN32)
    install(FILES ${PROJECT_BINARY_DIR}/RavoSWEcatEngine.def TYPE LIB)
endif()
