# Read by CPack for each generator: the installer and the zip carry their own names.
if(CPACK_GENERATOR MATCHES "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "zunpoko-${CPACK_PACKAGE_VERSION}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_PACKAGE_FILE_NAME "zunpoko-${CPACK_PACKAGE_VERSION}-windows-x64")
endif()
