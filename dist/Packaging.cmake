# `make package`: a Debian package of what `cmake --install` installs, into /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvara)
set(CPACK_PACKAGE_VENDOR "The kelvara developers")
set(CPACK_PACKAGE_CONTACT "The kelvara developers <maintainers@users.noreply.c-seed-730132ab.example>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set up the Wi-Fi of an ESP8266 module over telnet")
set(CPACK_PACKAGE_DESCRIPTION
"kelvara is a small desktop tool for ESP8266 modules running a Lua firmware.
It talks to the module's Lua interpreter over telnet (by default 192.168.4.1,
port 23, the module's own access point): command buttons read the station
address or set the name and password of the network the module should join,
and whatever the module prints shows up in a terminal area.

The package also contains kelvara-modsim, a simulated module that runs real
Lua 5.1, for trying the tool without hardware.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/kelvara/kelvara)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the libraries the binaries name: Qt's platform plugins, without which no window opens,
# and the monospaced font with Cyrillic the terminal area prefers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
