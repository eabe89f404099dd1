# What `cmake --install` delivers. Each file finds the others relative to itself, so the prefix can be moved.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS jp2k EXPORT jp2k INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/jp2k TYPE INCLUDE)
install(DIRECTORY docs examples TYPE DOC)
install(FILES README.md TYPE DOC)

# The library depends on no other package, so its exported target is all of its CMake package.
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/jp2k)
install(EXPORT jp2k NAMESPACE jp2k:: FILE jp2kConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(jp2kConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/jp2kConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH pc_to_include ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/jp2k.pc.in jp2k.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/jp2k.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(JP2K_BUILD_EXAMPLES)
  file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(jp2k-encode jp2k-decode PROPERTIES INSTALL_RPATH $ORIGIN/${bin_to_lib})
  install(TARGETS jp2k-encode jp2k-decode)
endif()
