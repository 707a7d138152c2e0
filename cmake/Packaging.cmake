# The Debian package: `cpack -G DEB` in the build folder (scripts/package) makes
# quillet_<version>_<arch>.deb. Shared libraries are found by dpkg-shlibdeps, so whatever
# the program links comes into Depends by itself; listed here are only the programs and
# data it uses at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillet developers")
set(CPACK_PACKAGE_CONTACT "The Quillet developers <quillet@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop text editor for plain text and HTML pages")
set(CPACK_PACKAGE_DESCRIPTION "Quillet is a desktop text editor with one plain-text document in a large
text box, a menu bar, a picture toolbar, a row of combo boxes, a status bar
with a clock, the date and a word count, and a line that tells what the
mouse is over. It keeps files byte for byte and saves atomically.

It also makes HTML pages from a template, prints the editor window and
shows a system-diagnostics window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/quillet/quillet")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform plugin (Qt's libraries only recommend it), printing through lp, the
# metric-compatible fonts the designed faces resolve to, and the spelling dictionary.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, cups-client, fonts-liberation, fonts-croscore, hunspell-en-us")
# Export to Word 97 runs LibreOffice; the toolbar takes theme pictures where there are some.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-writer-nogui, adwaita-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/DebianStaging.cmake)
include(CPack)
