# Run by CPack on the staged files before it builds the .deb: Debian keeps
# games in /usr/games, ships programs stripped and compresses manual pages and
# the changelog. The debug symbols go beside the package, as zunpoko.debug,
# and the stripped program names them.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT EXISTS "${staged}/usr/bin/zunpoko")
    # CPack may stage per component; then the files are one level further down.
    file(GLOB staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
endif()
foreach(root IN LISTS staged)
    if(EXISTS "${root}/usr/bin/zunpoko")
        set(program "${root}/usr/games/zunpoko")
        set(symbols "${CPACK_PACKAGE_DIRECTORY}/zunpoko.debug")
        file(MAKE_DIRECTORY "${root}/usr/games")
        file(RENAME "${root}/usr/bin/zunpoko" "${program}")
        file(REMOVE_RECURSE "${root}/usr/bin")
        execute_process(COMMAND objcopy --only-keep-debug "${program}" "${symbols}" COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note "${program}"
                        COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND objcopy "--add-gnu-debuglink=${symbols}" "${program}" COMMAND_ERROR_IS_FATAL ANY)
        foreach(file "${root}/usr/share/man/man6/zunpoko.6" "${root}/usr/share/doc/zunpoko/changelog")
            execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
endforeach()
