# Install rules, the CMake package, the pkg-config file and the Debian packages of the plugin.
#
#   cmake --install build --prefix P    library, bundle, headers, CMake and pkg-config files
#   cpack -G DEB --config build/CPackConfig.cmake
#                                       libpushwren0.1 (library, bundle), its -dbgsym package
#                                       (the library's debug information), libpushwren-dev
#                                       (with the static archive) and pushwren-playground
#                                       (pushwren-sim and its pages)
#
# Components: `runtime` (library and resource bundle), `development` (headers, the library's
# link name, the static archive, package files), `sim` (the reference host, only with
# PUSHWREN_INSTALL_SIM). The library directory, the soname and the bundle's versioned data
# directory (PUSHWREN_INSTALL_BUNDLEDIR) are set beside the library's target.
include(CMakePackageConfigHelpers)

option(PUSHWREN_INSTALL_SIM "install pushwren-sim and its playground pages" OFF)

set(PUSHWREN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/pushwren)
set(PUSHWREN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
set(PUSHWREN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Pushwren)

# A shared and a static build install into one prefix side by side: each has its own targets
# file, and PushwrenConfig.cmake (the same from either) picks one.
if(PUSHWREN_BUILD_SHARED)
  set(pushwren_linkage shared)
else()
  set(pushwren_linkage static)
endif()
install(TARGETS pushwren EXPORT PushwrenTargets-${pushwren_linkage}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${PUSHWREN_INSTALL_INCLUDEDIR})
if(TARGET pushwren_static)
  install(TARGETS pushwren_static EXPORT PushwrenTargets-static
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${PUSHWREN_INSTALL_INCLUDEDIR})
endif()

# What a host includes: the host and SDK contracts, the plugin, and the platform layer the host
# implements or calls (the views of every screen the plugin presents, which the host draws and
# operates), with every header those include. Each keeps its folder, so includes read
# the same in the install tree as in the source tree.
set(pushwren_public_headers
  pushwren/bridge/bridge_plugin.h
  pushwren/contracts/host/app_config.h
  pushwren/contracts/host/app_delegate.h
  pushwren/contracts/host/event_emitter.h
  pushwren/contracts/host/javascript_runner.h
  pushwren/contracts/host/register_module.h
  pushwren/contracts/host/tracking_status.h
  pushwren/contracts/onesignal/events.h
  pushwren/contracts/onesignal/listeners.h
  pushwren/contracts/onesignal/onesignal.h
  pushwren/platform/application.h
  pushwren/platform/atomic_property.h
  pushwren/platform/bundle.h
  pushwren/platform/log.h
  pushwren/platform/main_queue.h
  pushwren/platform/notification_center.h
  pushwren/platform/ui/activity_indicator_view.h
  pushwren/platform/ui/alert_controller.h
  pushwren/platform/ui/button.h
  pushwren/platform/ui/control.h
  pushwren/platform/ui/label.h
  pushwren/platform/ui/switch.h
  pushwren/platform/ui/table_view.h
  pushwren/platform/ui/table_view_cell.h
  pushwren/platform/ui/ui_observer.h
  pushwren/platform/ui/view.h
  pushwren/platform/ui/view_controller.h
  pushwren/plugin/CVPushwren.h
  pushwren/subscriptions/screen_owner.h
)
foreach(header IN LISTS pushwren_public_headers)
  cmake_path(GET header PARENT_PATH folder)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${PUSHWREN_INSTALL_INCLUDEDIR}/${folder}
          COMPONENT development)
endforeach()
install(FILES ${PUSHWREN_GENERATED_INCLUDE_DIR}/pushwren/export.h ${PUSHWREN_GENERATED_INCLUDE_DIR}/pushwren/version.h
        DESTINATION ${PUSHWREN_INSTALL_INCLUDEDIR}/pushwren COMPONENT development)

foreach(linkage IN ITEMS shared static)
  if(linkage STREQUAL pushwren_linkage OR (linkage STREQUAL static AND TARGET pushwren_static))
    install(EXPORT PushwrenTargets-${linkage} NAMESPACE Pushwren:: DESTINATION ${PUSHWREN_INSTALL_CMAKEDIR}
            FILE PushwrenTargets-${linkage}.cmake COMPONENT development)
  endif()
endforeach()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PushwrenConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PushwrenConfig.cmake INSTALL_DESTINATION ${PUSHWREN_INSTALL_CMAKEDIR}
  PATH_VARS PUSHWREN_INSTALL_BUNDLEDIR)
# Before 1.0 a request is satisfied by the same minor version only; a range (0.1...0.3) by any
# minor version in it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/PushwrenConfigVersion.cmake.in
  ${PROJECT_BINARY_DIR}/PushwrenConfigVersion.cmake @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/PushwrenConfig.cmake ${PROJECT_BINARY_DIR}/PushwrenConfigVersion.cmake
        DESTINATION ${PUSHWREN_INSTALL_CMAKEDIR} COMPONENT development)

# pkg-config: paths relative to the .pc file, so an unpacked tree needs no editing. The same file
# from a shared and a static build: a static link (pkg-config --static) adds the archive's own
# dependencies.
file(RELATIVE_PATH pushwren_prefix_from_pc ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pushwren_prefix_from_pc "${pushwren_prefix_from_pc}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pushwren.pc.in ${PROJECT_BINARY_DIR}/pushwren.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pushwren.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The reference host's rules exist whether or not it is installed (without the option they are
# left out of a plain install), so turning the option on or off never relinks pushwren-sim.
if(PUSHWREN_INSTALL_SIM)
  set(pushwren_sim_install_default)
else()
  set(pushwren_sim_install_default EXCLUDE_FROM_ALL)
endif()
if(TARGET pushwren-sim)
  file(RELATIVE_PATH pushwren_lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(pushwren-sim PROPERTIES INSTALL_RPATH "$ORIGIN/${pushwren_lib_from_bin}")
  install(TARGETS pushwren-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sim
          ${pushwren_sim_install_default})
  set(pushwren_playground_web_destination ${PUSHWREN_INSTALL_DATADIR}/playground)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/playground/web/ DESTINATION ${pushwren_playground_web_destination}
          COMPONENT sim ${pushwren_sim_install_default})
  # pushwren-sim finds its pages relative to its own folder, the same way in an install tree, an
  # unpacked package and the build tree, where that place links to the source tree's pages. No
  # machine path goes into the build, so every clone's objects are the same to the compile cache.
  file(RELATIVE_PATH pushwren_web_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${pushwren_playground_web_destination})
  target_compile_definitions(pushwren_playground PRIVATE PUSHWREN_PLAYGROUND_WEB_FROM_BIN="${pushwren_web_from_bin}")
  cmake_path(ABSOLUTE_PATH pushwren_web_from_bin BASE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} NORMALIZE
             OUTPUT_VARIABLE pushwren_build_tree_web)
  if(NOT EXISTS ${pushwren_build_tree_web} OR IS_SYMLINK ${pushwren_build_tree_web})
    cmake_path(GET pushwren_build_tree_web PARENT_PATH pushwren_build_tree_web_parent)
    file(MAKE_DIRECTORY ${pushwren_build_tree_web_parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/sim/playground/web ${pushwren_build_tree_web} SYMBOLIC)
  endif()
endif()

# Debian packages, one per component. The runtime package's dependencies are read from the
# library's own links (dpkg-shlibdeps); the development package adds the Boost headers that the
# public headers include.
set(CPACK_PACKAGE_NAME pushwren)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Push-notification plugin for hybrid-app hosts")
include(${CMAKE_CURRENT_LIST_DIR}/PushwrenDebianDocs.cmake)
set(CPACK_PACKAGE_CONTACT "${PUSHWREN_PACKAGE_CONTACT}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The runtime package's library is stripped; its debug information goes into a package of its
# own (libpushwren0.1-dbgsym, a .ddeb), found by the library's build id.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_RUNTIME_DEBUGINFO_PACKAGE ON)
# A shlibs file, so packages built against the library depend on libpushwren0 themselves.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The packaging's own revision (0.1.0-1): the packages are made apart from the sources, so their
# changelog is changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PUSHWREN_DEBIAN_RELEASE})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
# The library is loaded by ldconfig's cache: dpkg runs ldconfig once after all packages are in
# (a trigger), rather than each package's scripts calling it. The scripts CPack would write for
# that are kept out by naming them among the control files without making them.
set(pushwren_ldconfig_trigger ${PROJECT_BINARY_DIR}/debian/runtime/triggers)
file(WRITE ${pushwren_ldconfig_trigger} "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${pushwren_ldconfig_trigger}
    ${PROJECT_BINARY_DIR}/debian/runtime/postinst ${PROJECT_BINARY_DIR}/debian/runtime/postrm)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Each architecture's packages install side by side (their files are in lib/<triplet>). The
# CPack of Debian 12 (3.25) has no variable for the Multi-Arch field; a field's value may hold
# further lines.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_PRIORITY "optional\nMulti-Arch: same")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_PRIORITY "optional\nMulti-Arch: same")
pushwren_debian_docs(runtime libpushwren${PUSHWREN_SOVERSION})
pushwren_debian_docs(development libpushwren-dev)

# Named after the soname, as Debian names library packages.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libpushwren${PUSHWREN_SOVERSION})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Pushwren: the plugin's shared library and resource bundle")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libpushwren-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libboost1.81-dev, libboost-json1.81-dev, libboost-url1.81-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Pushwren: headers, static library, CMake package and pkg-config file")

# The playground: pushwren-sim and its pages. Its rules are left out of a plain install without
# PUSHWREN_INSTALL_SIM, but a component's own install (what cpack does) has them either way.
if(TARGET pushwren-sim)
  list(APPEND CPACK_COMPONENTS_ALL sim)
  set(CPACK_COMPONENT_SIM_DEPENDS runtime)
  set(CPACK_DEBIAN_SIM_PACKAGE_NAME pushwren-playground)
  set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_SIM_PACKAGE_SHLIBDEPS ON)
  set(CPACK_COMPONENT_SIM_DESCRIPTION "Pushwren playground: the reference host and its browser playground")
  pushwren_debian_docs(sim pushwren-playground)
endif()
include(CPack)
