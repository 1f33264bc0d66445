# `make package`: a Debian package of what `cmake --install` installs, into /usr.
# `make windows-package`: a ZIP and a per-user installer of the Windows build.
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
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/Packaging.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/linux/Packaging.cmake)
endif()
include(CPack)
