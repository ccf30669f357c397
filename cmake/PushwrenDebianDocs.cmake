# What Debian asks of every package: the licence as /usr/share/doc/<package>/copyright and the
# package's changelog as changelog.Debian.gz beside it. Both are made from LICENSE and the
# project's version; pushwren_debian_docs(<component> <package>) installs them with the
# component that becomes <package>.
set(PUSHWREN_PACKAGE_CONTACT "Pushwren developers <developers@pushwren.org>" CACHE STRING
    "the Debian packages' maintainer, as \"name <mail>\"")

# The licence text as a copyright file's paragraph: each line indented by one space, an empty
# line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE pushwren_license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" pushwren_license "${pushwren_license}")
string(REGEX REPLACE "\n+$" "" pushwren_license "${pushwren_license}")
string(REPLACE "\n\n" "\n.\n" pushwren_license "${pushwren_license}")
string(REPLACE "\n" "\n " PUSHWREN_LICENSE_PARAGRAPHS " ${pushwren_license}")
set(PUSHWREN_DEBIAN_RELEASE 1)
set(PUSHWREN_DEBIAN_VERSION ${PROJECT_VERSION}-${PUSHWREN_DEBIAN_RELEASE})
set(pushwren_debian_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${pushwren_debian_dir}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${pushwren_debian_dir}/changelog.Debian @ONLY)
# gzip -n: no name or time stamp in the file, so the package's content does not change with the
# time it was built.
find_program(PUSHWREN_GZIP gzip REQUIRED)
execute_process(COMMAND ${PUSHWREN_GZIP} -9 -n -f -k ${pushwren_debian_dir}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)

function(pushwren_debian_docs component package)
  install(FILES ${pushwren_debian_dir}/copyright ${pushwren_debian_dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()
