# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS).
#
# CPack's Debian generator adds an ldconfig call to postinst and postrm whenever a shared
# object lies in a folder directly under /usr/lib. Here that is the CLAP plug-in in
# /usr/lib/clap, which is no library: nothing links it and ldconfig has nothing to do for it.
# The package needs no maintainer scripts, so each script goes when it holds nothing but
# that call, and the package is built again from the same tree and control files.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()

    set(tree "${CPACK_PACKAGE_DIRECTORY}/_deb-without-ldconfig")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-deb cannot unpack ${package}")
    endif()

    set(changed FALSE)
    foreach(script postinst postrm)
        set(path "${tree}/DEBIAN/${script}")
        if(NOT EXISTS "${path}")
            continue()
        endif()
        file(STRINGS "${path}" lines)
        set(others "")
        foreach(line IN LISTS lines)
            if(NOT line MATCHES "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|[ \t]*ldconfig|fi|[ \t]*)$")
                list(APPEND others "${line}")
            endif()
        endforeach()
        if(others STREQUAL "")
            file(REMOVE "${path}")
            set(changed TRUE)
        endif()
    endforeach()

    if(changed)
        execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${package}"
            OUTPUT_QUIET RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "dpkg-deb cannot build ${package} again")
        endif()
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
