# The Debian package, built with `cpack -G DEB` in a configured build tree:
# harmovik_<version>_<architecture>.deb, its library dependencies worked out
# by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harmovik)
set(CPACK_PACKAGE_VENDOR "Harmovik developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hear and compare tunings of the twelve-tone scale")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME harmovik)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Harmovik developers <harmovik@example.org>")
# The summary is the package's short description, this its long one.
set(CPACK_PACKAGE_DESCRIPTION
"Harmovik plays a scale, a triad or a cadence in equal temperament, just
intonation, Pythagorean or a well-tempered tuning, at A = 440 Hz or at the
baroque A = 415 Hz. The frequencies can be edited by hand, two tunings of
one's own kept under a name, and everything transposed. The window's
captions are in Danish.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its X11 platform plugin at run time, so no library link shows it;
# nor its Danish translation, which the window's dialogs and menus speak.
# FFTW is opened when the tuner first measures (core/fftw_functions.h), so
# dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, libfftw3-double3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")

include(CPack)
