# The Windows part of the packaging: a ZIP to unpack anywhere, and an installer that needs no
# administrator (our own NSIS script, NSIS.template.in beside this file; CPack's asks for one).
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/dist/windows/LICENSE.txt)
set(CPACK_PACKAGE_INSTALL_DIRECTORY kelvara)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_NSIS_MUI_ICON ${KELVARA_ICON})
set(CPACK_NSIS_MUI_UNIICON ${KELVARA_ICON})
# Where the installer script finds the script of its Uninstall.exe.
set(CPACK_KELVARA_NSIS_DIR ${CMAKE_CURRENT_LIST_DIR})
