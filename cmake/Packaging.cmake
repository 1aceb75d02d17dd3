# One Debian package with everything `cmake --install` puts in place: the window, gleanor-cli,
# their man pages, the desktop entry, the icon and the metainfo file.
#   cpack -G DEB --config build/CPackConfig.cmake     (scripts/package-check.sh checks the result)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gleanor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Gleanor")
set(CPACK_PACKAGE_CONTACT "Gleanor maintainers" CACHE STRING
    "The package's Maintainer field: a name and <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Gleanor finds every labelled file (*_labels.xml) below a folder, shows the label catalogue,\
 searches the labelled files for the segments that carry a label and saves the hits as a results\
 XML file with a tab-separated text file beside it, for one label or for every label of the\
 catalogue. gleanor-cli does the same from a shell, without a display.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link come from dpkg-shlibdeps; the window also loads plugins that no
# link names: the platform plugins (xcb) and the SVG icon engine of its icons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(GLEANOR_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
endif()

include(CPack)
