# `make deb`: a Debian package of what `make install` puts below /usr, plus the
# compressed manual page, changelog and copyright that Debian expects. Its
# dependencies are read from the program's libraries (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelwick)
set(CPACK_PACKAGE_VENDOR Tarvenox)
set(CPACK_PACKAGE_CONTACT "Brelwick developers <${BRELWICK_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${BRELWICK_WEBSITE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR OFF)

# The plain manual page is for `make install`; the package takes the compressed one.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Korean texts on the lock screen need a font with Hangul; a Wayland session without
# XWayland needs Qt's Wayland platform; fprintd is only for fingerprint unlocking.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-nanum, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS fprintd)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps the computer awake and raises a fake lock screen")
set(CPACK_PACKAGE_DESCRIPTION "Brelwick sits in the system tray of an X11 desktop as an eye. It keeps the
computer from going to sleep for as long as asked, and it covers every
screen with a lock screen while the programs underneath go on working. The
lock is lifted with a password of its own or an enrolled fingerprint.

Its texts are in Korean.")
include(CPack)
