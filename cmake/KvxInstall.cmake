# What `cmake --install` puts under the prefix: the libraries with versioned
# SONAMEs, the public headers (under include/kelvix), kvxscan, the emulated
# instrument, the Python package, the documentation, a CMake package
# (find_package(Kelvix) -> Kelvix::kvx, Kelvix::kvxcom, Kelvix::kvxhw) and
# pkg-config files (kvx, kvxcom). Installed binaries find their libraries
# relative to themselves ($ORIGIN), so the tree can be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KVX_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kelvix)
set(KVX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvix)
set(KVX_INSTALL_PYTHONDIR ${CMAKE_INSTALL_LIBDIR}/python3/dist-packages)
set(KVX_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/kelvix)
file(RELATIVE_PATH kvx_bin_to_lib /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH kvx_pc_to_prefix /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
file(RELATIVE_PATH kvx_python_to_lib /p/${KVX_INSTALL_PYTHONDIR}/kelvix /p/${CMAKE_INSTALL_LIBDIR})

set(kvx_shared_libraries kvx kvxcom ivisession iviconfig)
if(TARGET kvxhw)
  list(APPEND kvx_shared_libraries kvxhw)
endif()
foreach(lib IN LISTS kvx_shared_libraries)
  set_target_properties(${lib} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} INSTALL_RPATH "$ORIGIN")
endforeach()
install(TARGETS ${kvx_shared_libraries}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)
if(TARGET kvxscan)
  set_target_properties(kvxscan PROPERTIES INSTALL_RPATH "$ORIGIN/${kvx_bin_to_lib}")
  install(TARGETS kvxscan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES include/kvx.h ${CMAKE_BINARY_DIR}/generated/core/Kelvix.h hw/kvxhw.h emulator/kvxhw_emu.h
  DESTINATION ${KVX_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ivi include/kvxcom DESTINATION ${KVX_INSTALL_INCLUDEDIR})

install(DIRECTORY python/kelvix DESTINATION ${KVX_INSTALL_PYTHONDIR}
  PATTERN __pycache__ EXCLUDE PATTERN "_install.py" EXCLUDE)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/python/kelvix/_install.py
  CONTENT "# Written by cmake --install: where the libraries are, seen from this package.\nLIBDIR = \"${kvx_python_to_lib}\"\n")
install(FILES ${CMAKE_BINARY_DIR}/python/kelvix/_install.py DESTINATION ${KVX_INSTALL_PYTHONDIR}/kelvix)

install(FILES README.md DESTINATION ${KVX_INSTALL_DOCDIR})
install(FILES emulator/README.md DESTINATION ${KVX_INSTALL_DOCDIR} RENAME emulator.md)
install(DIRECTORY examples/ DESTINATION ${KVX_INSTALL_DOCDIR}/examples)

configure_package_config_file(cmake/package/KelvixConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/KelvixConfig.cmake
  INSTALL_DESTINATION ${KVX_INSTALL_CMAKEDIR}
  PATH_VARS KVX_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/KelvixConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/KelvixConfig.cmake ${CMAKE_BINARY_DIR}/package/KelvixConfigVersion.cmake
  DESTINATION ${KVX_INSTALL_CMAKEDIR})

foreach(pc kvx kvxcom)
  configure_file(cmake/package/${pc}.pc.in ${CMAKE_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
