# The installed library, its CMake package and pkg-config file, and the
# installation of the tool.  Included once every layer's target exists.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The layers under qv_api: every qv_* library it links, however deep.
function(qv_layers_below target out)
  set(found ${${out}})
  get_target_property(deps ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(dep IN LISTS deps interface)
    if(dep MATCHES "^qv_" AND TARGET ${dep} AND NOT dep IN_LIST found)
      list(APPEND found ${dep})
      qv_layers_below(${dep} found)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Both libraries are made of the layers' own objects, so the layers are
# compiled once, position-independent for the shared one.
set(qv_layers qv_api)
qv_layers_below(qv_api qv_layers)
set_target_properties(${qv_layers} PROPERTIES POSITION_INDEPENDENT_CODE ON)
set(qv_objects)
foreach(layer ${qv_layers})
  list(APPEND qv_objects $<TARGET_OBJECTS:${layer}>)
endforeach()

add_library(quilvane_static STATIC ${qv_objects})
add_library(quilvane_shared SHARED ${qv_objects})
foreach(lib quilvane_static quilvane_shared)
  target_include_directories(${lib} INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/api/include>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/parser/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${lib} INTERFACE cxx_std_20)
  set_target_properties(${lib} PROPERTIES OUTPUT_NAME quilvane LINKER_LANGUAGE CXX)
endforeach()
# ICU is read at build time only (the scanner's table of name characters).
target_link_libraries(quilvane_static INTERFACE LibXml2::LibXml2 Threads::Threads)
target_link_libraries(quilvane_shared PRIVATE LibXml2::LibXml2 Threads::Threads)
# Only the quilvane:: interface is exported; the layers' symbols stay inside.
target_link_options(quilvane_shared PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/exports.map -Wl,--no-undefined)
set_target_properties(quilvane_shared PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  EXPORT_NAME quilvane LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/exports.map)
set_target_properties(quilvane_static PROPERTIES EXPORT_NAME quilvane_static)

install(TARGETS quilvane_shared quilvane_static EXPORT QuilvaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/api/include/quilvane/quilvane.h ${PROJECT_SOURCE_DIR}/parser/include/quilvane/options.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quilvane)
if(TARGET quilvane)
  install(TARGETS quilvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Beside the tool under its own prefix: a cluster's image carries both.
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/merge-reports DESTINATION ${CMAKE_INSTALL_BINDIR}
          RENAME quilvane-merge-reports)
endif()

set(qv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Quilvane)
install(EXPORT QuilvaneTargets NAMESPACE Quilvane:: DESTINATION ${qv_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuilvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuilvaneConfig.cmake INSTALL_DESTINATION ${qv_cmake_dir})
# Before 1.0 a minor release may break the interface.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(qv_compat SameMinorVersion)
else()
  set(qv_compat SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuilvaneConfigVersion.cmake
  COMPATIBILITY ${qv_compat})
install(FILES ${PROJECT_BINARY_DIR}/QuilvaneConfig.cmake ${PROJECT_BINARY_DIR}/QuilvaneConfigVersion.cmake
  DESTINATION ${qv_cmake_dir})

# The pkg-config file finds its prefix from where it lies, so an install
# with --prefix or DESTDIR stays correct.
file(RELATIVE_PATH QV_PC_UP /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
string(REGEX REPLACE "/$" "" QV_PC_UP "${QV_PC_UP}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/quilvane.pc.in ${PROJECT_BINARY_DIR}/quilvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quilvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
